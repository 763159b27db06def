#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a desktop finds
# the launcher, its icon, the metainfo and the release notes, and that the
# launcher's command is the installed program.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix/usr" >/dev/null

app_id=org.velmora.Brevlon
share=$prefix/usr/share
expected=(
    "usr/bin/brevlon"
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "usr/share/doc/brevlon/NEWS.md"
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/usr/bin/brevlon" ] || { echo "brevlon is not executable"; exit 1; }

desktop=$share/applications/$app_id.desktop
grep -qx "Exec=brevlon" "$desktop" || { echo "launcher does not start brevlon"; exit 1; }
grep -qx "Icon=$app_id" "$desktop" || { echo "launcher names another icon"; exit 1; }
if ! grep -q "version=\"[0-9][0-9.]*\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$share/metainfo/$app_id.metainfo.xml"; then
    echo "metainfo release has no version or date"
    exit 1
fi

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop"
else
    echo "desktop-file-validate not installed: launcher not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
else
    echo "appstreamcli not installed: metainfo not validated"
fi
echo "install layout ok"
