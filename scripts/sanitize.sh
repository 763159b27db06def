#!/usr/bin/env bash
# Builds the whole project under AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-sanitize and runs the test suite
# on it (with the local test peers, as scripts/run-tests.sh does). Any
# sanitizer report fails the test that caused it.
#
#   SANITIZE_CXX=clang++   the compiler (default g++)
#   BUILD_DIR=build-san    the build folder (default build-sanitize)
#   BUILD_JOBS=2           parallel compile jobs (default: number of cores)
#   CTEST_ARGS="-R csv"    extra ctest arguments
#   SKIP_BUILD=1           test what BUILD_DIR already holds
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=${BUILD_DIR:-build-sanitize}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

if [ -z "${SKIP_BUILD:-}" ]; then
    bash scripts/install-deps.sh
    # -O1 with line tables: the usual sanitizer build, readable stacks, far
    # quicker to compile than -O2 with full debug information.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_CXX_COMPILER="${SANITIZE_CXX:-g++}" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    ninja -C "$build" -j "${BUILD_JOBS:-$(nproc)}"
fi

# Reports end the process with a failing status, so ctest sees them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Leaks inside third-party libraries that this program cannot free (see the file).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=1}
SKIP_BUILD=1 BUILD_DIR="$build" bash scripts/run-tests.sh
