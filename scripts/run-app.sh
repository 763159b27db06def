#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application; arguments
# are passed on to it. BUILD_DIR and BUILD_JOBS as for scripts/build.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run-app: no DISPLAY or WAYLAND_DISPLAY is set; the window needs a desktop" \
        "(or run it under xvfb-run)." >&2
fi
exec "./${BUILD_DIR:-build}/bin/brevlon" "$@"
