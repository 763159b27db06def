#!/usr/bin/env bash
# Runs the README's two set-up commands on a fresh Debian 12 system (a
# minimal debootstrap tree) as root, on a clone of this repository's HEAD:
# the test command to the end, then the application command under a
# virtual display until the main window shows.
#
#   bash scripts/fresh-readme-check.sh [tree-folder]
#
# Needs root (debootstrap, chroot) and Debian's package mirror. The tree
# (default /var/tmp/brevlon-readme) is made afresh on every run; logs and a
# screenshot of the started window are left in it under tmp/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-/var/tmp/brevlon-readme}

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E bash "$0" "$@"
fi
# shellcheck source=scripts/fresh-tree.sh
. "$root/scripts/fresh-tree.sh"

# The README's first code block holds the two commands, application first.
mapfile -t commands < <(awk '/^```sh/ { inside = 1; next } /^```/ { if (inside) exit } inside' "$root/README.md" |
    sed 's/ *#.*$//' | grep -v '^$')
if [ ${#commands[@]} -ne 2 ]; then
    echo "fresh-readme-check: expected two commands at the top of README.md" >&2
    exit 1
fi
app_command=${commands[0]}
test_command=${commands[1]}

make_fresh_tree "$tree"
git clone -q "$root" "$tree/root/brevlon"
echo "== commit $(git -C "$tree/root/brevlon" log --oneline -1)"

echo "== $test_command"
start=$(date +%s)
status=0
in_tree "cd /root/brevlon && $test_command" >"$tree/tmp/tests.log" 2>&1 || status=$?
echo "   exit status $status after $(($(date +%s) - start)) s; last lines:"
tail -4 "$tree/tmp/tests.log" | sed 's/^/   /'
[ "$status" -eq 0 ] || exit 1

# Only the check's own tools: finding the window and photographing it.
in_tree "apt-get install -y -q --no-install-recommends x11-utils imagemagick" >"$tree/tmp/harness.log" 2>&1 ||
    { tail -20 "$tree/tmp/harness.log"; exit 1; }

cat >"$tree/tmp/start-app.sh" <<'EOF'
#!/bin/bash
# Runs the command in $1 under a virtual display until the main window shows
# (the first run builds nothing new), then photographs the screen.
set -u
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    setsid bash -c "$0" >/tmp/app.log 2>&1 &
    pid=$!
    shown=no
    for i in $(seq 1 600); do
        sleep 1
        if xwininfo -root -tree | grep -q "\"Non-Profit Brevlon\": (\"brevlon\""; then shown=yes; break; fi
        kill -0 $pid 2>/dev/null || break
    done
    sleep 2
    import -window root /tmp/app-window.png
    kill -- -$pid 2>/dev/null
    echo "window shown: $shown"
' "$1"
EOF
chmod +x "$tree/tmp/start-app.sh"

echo "== $app_command (under xvfb-run)"
in_tree "cd /root/brevlon && /tmp/start-app.sh '$app_command'" | tee "$tree/tmp/app-check.log"
grep -q '^window shown: yes' "$tree/tmp/app-check.log" || { tail -20 "$tree/tmp/app.log"; exit 1; }
echo "OK: both README commands work on a fresh Debian 12 tree; screenshot: $tree/tmp/app-window.png"
