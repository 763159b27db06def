#!/usr/bin/env bash
# Installs what is missing, builds, starts the local test peers (SMTP, IMAP,
# provider API; 127.0.0.1 only), runs the test suite with ctest and stops
# the peers again. Exits with ctest's status.
#
#   CTEST_ARGS="-R smtp -V"   extra ctest arguments
#   BUILD_DIR, BUILD_JOBS     as for scripts/build.sh
#   KEEP_TEST_PEERS=1         keep the peers' folder (spools, logs) afterwards
#   SKIP_BUILD=1              run what BUILD_DIR already holds (no install, no build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
python=/usr/bin/python3 # aiosmtpd is packaged for the system Python only

if [ -z "${SKIP_BUILD:-}" ]; then
    bash scripts/install-deps.sh
    bash scripts/build.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brevlon-tests.XXXXXX")
# When run as root, Dovecot's unprivileged processes must reach the peers' folder.
chmod 0755 "$work"
peers="$work/peers"
bus_pid=
# shellcheck disable=SC2317 # called through the trap
cleanup() {
    set +e
    "$python" tools/testpeers/peers.py stop "$peers"
    if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null; fi
    if [ -n "${KEEP_TEST_PEERS:-}" ]; then
        echo "run-tests: test peers' files kept in $peers"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$python" tools/testpeers/peers.py start "$peers" --parent-pid $$
# shellcheck source=/dev/null
. "$peers/env.sh"
echo "run-tests: test peers up in $peers; checking them"
"$python" tools/testpeers/selftest.py

# Tests get a home of their own, so settings, wizard files and keyrings of
# the person running them are never touched.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# A private session bus with an unlocked keyring gives the credential store
# a real Secret Service; without one, tests see no credential store at all.
unset DBUS_SESSION_BUS_ADDRESS BREVLON_TEST_KEYRING
if command -v dbus-daemon >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    if bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null); then
        bus_pid=$(sed -n 2p <<<"$bus")
        DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
        export DBUS_SESSION_BUS_ADDRESS
        if printf '%s' "brevlon-test-keyring" |
            gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
            export BREVLON_TEST_KEYRING=1
        fi
    fi
fi

read -r -a ctest_args <<<"${CTEST_ARGS:-}"
set +e
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "${ctest_args[@]}"
status=$?
set -e
exit "$status"
