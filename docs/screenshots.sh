#!/bin/bash
# Screenshots of every page in the Light and Dark themes at 16 and 32 pt,
# each run with a throw-away HOME, for checking the pages by eye.
# Needs xvfb-run, xdotool and ImageMagick's import.
# Usage: docs/screenshots.sh [build-dir] [output-dir]
set -euo pipefail

build=${1:-build}
out=${2:-/tmp/brevlon-screenshots}
app="$build/bin/brevlon"
[ -x "$app" ] || app="$build/brevlon"
mkdir -p "$out"

# Page shortcuts of the main window, with the file name each picture gets.
pages=("ctrl+1 subscribers" "ctrl+2 campaigns" "ctrl+3 segments" "ctrl+4 analytics" "ctrl+comma settings")

for theme in light dark; do
    for size in 16 32; do
        home=$(mktemp -d)
        mkdir -p "$home/.config/NonProfitBrevlon"
        printf '[accessibility]\nfont_size=%s\ntheme_mode=%s\n' "$size" "$theme" \
            >"$home/.config/NonProfitBrevlon/NonProfitBrevlon.conf"
        env -u QT_QPA_PLATFORM HOME="$home" xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
            "$1" & app_pid=$!
            sleep 5
            shift
            prefix=$1; shift
            for page in "$@"; do
                set -- $page
                xdotool search --sync --name "Non-Profit Brevlon" windowfocus --sync key "$1" || true
                sleep 1
                import -window root "$prefix-$2.png"
            done
            kill "$app_pid"
        ' _ "$app" "$out/$theme-$size" "${pages[@]}"
        rm -rf "$home"
    done
done
echo "Screenshots in $out"
