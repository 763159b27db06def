#!/usr/bin/env bash
# Configures and builds the project into ./build (Ninja, RelWithDebInfo).
#   BUILD_DIR=build-mine   another build folder
#   BUILD_JOBS=2           parallel compile jobs (default: number of cores)
#   BREVLON_WERROR=ON      warnings in the project's own code fail the build (CI)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVLON_WERROR="${BREVLON_WERROR:-OFF}"
ninja -C "$build" -j "${BUILD_JOBS:-$(nproc)}"
