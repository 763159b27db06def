#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into ./build-fuzz and runs each for a while on
# a fresh copy of its seed corpus, then prints what each run reached.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]
#     seconds-per-target   default 600
#     target               fuzz_csv, fuzz_template, ... (default: all of them)
#
#   BUILD_DIR=build-fuzz   the build folder
#   BUILD_JOBS=1           parallel compile jobs (default: number of cores)
#   FUZZ_PARALLEL=2        targets run at the same time (default 1)
#   FUZZ_CXX_FLAGS="-O1 -g" compile flags of the fuzzing build
#   SKIP_BUILD=1           run what BUILD_DIR already holds
#
# Crashes, hangs and leaks land in BUILD_DIR/artifacts/<target>/; the grown
# corpus in BUILD_DIR/corpus/<target>/. Exits 1 when a run found anything.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-600}
shift || true
build=${BUILD_DIR:-build-fuzz}
parallel=${FUZZ_PARALLEL:-1}

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

if [ -z "${SKIP_BUILD:-}" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${FUZZ_CXX_FLAGS:-"-O1 -g"}" -DBREVLON_FUZZ=ON >/dev/null
    ninja -C "$build" -j "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
fi

# The dictionary of each target's input language.
dictionary() {
    case "$1" in
    fuzz_csv) echo fuzz/dict/csv.dict ;;
    fuzz_unsubscribe_mail) echo fuzz/dict/mime.dict ;;
    fuzz_template) echo fuzz/dict/template.dict ;;
    fuzz_markdown) echo fuzz/dict/markdown.dict ;;
    fuzz_dotenv) echo fuzz/dict/dotenv.dict ;;
    *) echo fuzz/dict/json.dict ;;
    esac
}

# A sanitizer report must stop the run so that libFuzzer saves the input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen

run_one() {
    local target=$1
    local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target" log="$build/logs/$target.log"
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    if [ -d "fuzz/corpus/$target" ]; then cp fuzz/corpus/"$target"/* "$corpus"/; fi
    local started=$SECONDS
    set +e
    "$build/bin/$target" "$corpus" -dict="$(dictionary "$target")" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1
    local status=$?
    set -e
    echo "$target $status $((SECONDS - started))" >"$build/logs/$target.status"
}

running=0
for target in "${targets[@]}"; do
    echo "fuzz: running $target for ${seconds}s"
    run_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '%-24s %8s %12s %8s %8s %8s %8s\n' target seconds executions cov ft corpus findings
for target in "${targets[@]}"; do
    log="$build/logs/$target.log"
    read -r _ status took <"$build/logs/$target.status"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    # The last status line carries the coverage reached: "#N ... cov: X ft: Y corp: Z/..."
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(find "$build/corpus/$target" -type f | wc -l)
    findings=$(find "$build/artifacts/$target" -type f | wc -l)
    if [ "$status" -ne 0 ] || [ "$findings" -gt 0 ]; then found=1; fi
    printf '%-24s %8s %12s %8s %8s %8s %8s\n' "$target" "$took" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corp" "$findings"
done
if [ "$found" -ne 0 ]; then
    echo "fuzz: findings in $build/artifacts/ (logs in $build/logs/)"
    exit 1
fi
