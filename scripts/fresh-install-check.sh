#!/usr/bin/env bash
# Installs a built .deb on a fresh Debian 12 system (a minimal debootstrap
# tree, so nothing this machine already has can hide a missing dependency),
# then starts the installed launcher's Exec line as an ordinary user under a
# virtual display, once from the home folder and once from another folder,
# and checks that the window opens and both starts use the same database.
#
#   bash scripts/fresh-install-check.sh path/to/brevlon_*.deb [tree-folder]
#
# Needs root (debootstrap, chroot) and Debian's package mirror. The tree
# (default /var/tmp/brevlon-fresh) is made afresh on every run; screenshots
# of both starts are left in it under tmp/. Only the check's own tools
# (xvfb, xauth, x11-utils, imagemagick) are added after the package.
set -euo pipefail

deb=$(readlink -f "${1:?usage: fresh-install-check.sh path/to/brevlon.deb [tree-folder]}")
tree=${2:-/var/tmp/brevlon-fresh}

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E bash "$0" "$@"
fi
# shellcheck source=scripts/fresh-tree.sh
. "$(dirname "${BASH_SOURCE[0]}")/fresh-tree.sh"

make_fresh_tree "$tree"
cp "$deb" "$tree/tmp/"

echo "== installing $(basename "$deb") with the dependencies it declares"
in_tree "apt-get update -q >/dev/null && apt-get install -y -q /tmp/$(basename "$deb")" >"$tree/tmp/install.log" 2>&1 ||
    { tail -30 "$tree/tmp/install.log"; exit 1; }
grep -c '^Setting up' "$tree/tmp/install.log" | sed 's/^/packages set up: /'
in_tree "apt-get install -y -q --no-install-recommends xvfb xauth x11-utils imagemagick" >"$tree/tmp/harness.log" 2>&1 ||
    { tail -30 "$tree/tmp/harness.log"; exit 1; }
in_tree "useradd -m volunteer && mkdir -p /home/volunteer/elsewhere && chown volunteer: /home/volunteer/elsewhere"

cat >"$tree/tmp/start-launcher.sh" <<'EOF'
#!/bin/bash
# Runs the launcher's Exec line from $1 under a virtual display until the main
# window shows, screenshots it to $2 and prints the database in use.
set -u
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.velmora.Brevlon.desktop | sed 's/ %[fFuU]//')
cd "$1"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
    $exec_line >/tmp/app-\$\$.log 2>&1 &
    pid=\$!
    shown=no
    for i in \$(seq 1 60); do
        sleep 0.5
        if xwininfo -root -tree | grep -q '\"Non-Profit Brevlon\": (\"brevlon\"'; then shown=yes; break; fi
    done
    sleep 2
    import -window root '$2'
    kill \$pid 2>/dev/null; wait \$pid 2>/dev/null
    echo \"window shown: \$shown\"
    sed -n 's/.*Using database file: //p' /tmp/app-\$\$.log | head -1 | sed 's/^/database: /'
"
EOF
chmod +x "$tree/tmp/start-launcher.sh"

echo "== starting the launcher from the home folder and from another folder"
first=$(in_tree "su - volunteer -c '/tmp/start-launcher.sh ~ /tmp/start-home.png'")
second=$(in_tree "su - volunteer -c '/tmp/start-launcher.sh ~/elsewhere /tmp/start-elsewhere.png'")
echo "$first" | sed 's/^/  home:      /'
echo "$second" | sed 's/^/  elsewhere: /'

fail=0
for out in "$first" "$second"; do
    grep -q '^window shown: yes' <<<"$out" || { echo "FAIL: the main window did not show"; fail=1; }
done
db1=$(sed -n 's/^database: //p' <<<"$first")
db2=$(sed -n 's/^database: //p' <<<"$second")
if [ -z "$db1" ] || [ "$db1" != "$db2" ]; then
    echo "FAIL: the two starts used different databases ('$db1' and '$db2')"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "OK: installed on a fresh Debian 12 tree; the launcher opened the window twice on $db1"
echo "screenshots: $tree/tmp/start-home.png $tree/tmp/start-elsewhere.png"
exit "$fail"
