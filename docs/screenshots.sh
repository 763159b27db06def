#!/bin/bash
# Renders every page of the main window and the main dialogs in the Light and
# Dark themes, with a small seeded database (docs/analytics_seed.sql), into
# docs/screenshots/<name>-<theme>.png. Pages are shot under a virtual X
# display, dialogs offscreen by tools/screenshots/dialog_shots; nothing of the
# user's own settings or data is touched.
# Needs xvfb-run, xdotool, ImageMagick's import and the sqlite3 shell.
# Usage: docs/screenshots.sh [build-dir] [output-dir] [font-size]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${2:-$here/screenshots}
size=${3:-16}
app="$build/bin/brevlon"
[ -x "$app" ] || app="$build/brevlon"
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/demo.db"

settings() { # theme, last sync (naive UTC)
    local home="$work/home-$1"
    mkdir -p "$home/.config/NonProfitBrevlon"
    printf '[app]\nsetup_complete=true\n[accessibility]\nfont_size=%s\ntheme_mode=%s\n[analytics]\nlast_event_sync="%s"\n' \
        "$size" "$1" "$2" >"$home/.config/NonProfitBrevlon/NonProfitBrevlon.conf"
    echo "$home"
}

# The application creates the tables on its first start; then the demo rows.
home=$(settings light "")
env -u QT_QPA_PLATFORM HOME="$home" DB_PATH="$db" xvfb-run -a bash -c '"$1" & pid=$!; sleep 6; kill $pid' _ "$app"
sqlite3 "$db" <"$here/analytics_seed.sql"
last_sync=$(date -u -d '-1 hour' '+%Y-%m-%d %H:%M:%S.000000')

# Page shortcuts of the main window, with the name each picture gets.
pages=("ctrl+1 subscribers" "ctrl+2 campaigns" "ctrl+3 segments" "ctrl+4 analytics" "ctrl+comma settings")
for theme in light dark; do
    home=$(settings "$theme" "$last_sync")
    env -u QT_QPA_PLATFORM HOME="$home" DB_PATH="$db" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        "$1" & app_pid=$!
        sleep 6
        win=$(xdotool search --sync --onlyvisible --name "^Non-Profit Brevlon$" | head -1)
        xdotool windowsize "$win" 1280 800 windowmove "$win" 0 0 windowfocus --sync "$win"
        out=$2; theme=$3; shift 3
        for page in "$@"; do
            set -- $page
            xdotool windowfocus --sync "$win" key "$1"
            sleep 1.5
            import -window root "$out/$2-$theme.png"
        done
        kill "$app_pid"
    ' _ "$app" "$out" "$theme" "${pages[@]}"
done

# Dialogs, rendered offscreen with a throw-away database of their own, on a
# common desktop screen (the offscreen default is 800x800, which dialogs
# that fit themselves to the screen would take for a small one).
cat >"$work/screen.json" <<'EOF'
{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1}]}
EOF
for theme in light dark; do
    shots="$work/dialogs-$theme"
    mkdir -p "$shots"
    HOME="$work/home-$theme" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
        "$build/bin/dialog_shots" "$shots" "$theme" "$size" >/dev/null
    for name in add-subscriber campaign-editor-gallery campaign-editor-details send-dialog template-preview \
        wizard-email help-search whats-new; do
        cp "$shots/$name-$theme-$size.png" "$out/$name-$theme.png"
    done
done
echo "Screenshots in $out"
