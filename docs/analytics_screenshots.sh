#!/bin/bash
# Screenshots of the analytics page with data, in the Light and Dark themes:
# a throw-away database is created by the application, filled with
# docs/analytics_seed.sql, and the page is shot with Ctrl+4, then a
# campaign's report opened with "View Report" on the campaign page.
# Needs xvfb-run, xdotool, ImageMagick's import and the sqlite3 shell.
# Usage: docs/analytics_screenshots.sh [build-dir] [output-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${2:-/tmp/brevlon-screenshots}
app="$build/bin/brevlon"
[ -x "$app" ] || app="$build/brevlon"
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/analytics.db"

settings() { # theme, font size, last sync (naive UTC)
    local home="$work/home-$1-$2"
    mkdir -p "$home/.config/NonProfitBrevlon"
    printf '[app]\nsetup_complete=true\n[accessibility]\nfont_size=%s\ntheme_mode=%s\n[analytics]\nlast_event_sync="%s"\n' \
        "$2" "$1" "$3" >"$home/.config/NonProfitBrevlon/NonProfitBrevlon.conf"
    echo "$home"
}

# The application creates the tables on its first start.
home=$(settings light 16 "")
env -u QT_QPA_PLATFORM HOME="$home" DB_PATH="$db" xvfb-run -a bash -c '"$1" & pid=$!; sleep 6; kill $pid' _ "$app"
sqlite3 "$db" <"$here/analytics_seed.sql"
last_sync=$(date -u -d '-1 hour' '+%Y-%m-%d %H:%M:%S.000000')

for shot in light-16 dark-16 light-32 dark-32; do
    theme=${shot%-*}
    size=${shot#*-}
    home=$(settings "$theme" "$size" "$last_sync")
    env -u QT_QPA_PLATFORM HOME="$home" DB_PATH="$db" xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
        "$1" & app_pid=$!
        sleep 6
        win=$(xdotool search --sync --onlyvisible --name "^Non-Profit Brevlon$" | head -1)
        xdotool windowsize "$win" 1400 1000 windowmove "$win" 0 0 windowfocus --sync "$win" key ctrl+4
        sleep 2
        import -window root "$2-analytics.png"
        # The page scrolls: the engagement chart, heatmap and campaign rows below the cards.
        xdotool mousemove 800 600 click 5 click 5 click 5 click 5 click 5 click 5
        sleep 1
        import -window root "$2-analytics-scrolled.png"
        # A report: "View Report" from the context menu of the first sent
        # campaign on the campaign page (third row of the seeded list).
        xdotool key ctrl+2
        sleep 1
        xdotool mousemove 900 "$3" click 3
        sleep 1
        xdotool key Down Down Down Return
        sleep 2
        import -window root "$2-report.png"
        kill "$app_pid"
    ' _ "$app" "$out/$shot" "$([ "$size" = 32 ] && echo 505 || echo 313)"
done
echo "Screenshots in $out"
