#!/bin/bash
# Makes the README's pictures of the window (docs/main-window.png,
# docs/preferences.png, docs/compare.png) again: starts the program on a
# display of its own, opens the sample game's pictures and drives the window
# with the keyboard as a user would. Run it after every change of the window.
#
#   tools/make-screenshots.sh [PROGRAM]    (default: build-test/pictorn)
#
# Needs Xvfb, xdotool, ImageMagick's import and a window manager (openbox,
# installed with apt-get when it is missing). Nothing of the user's own
# settings is read or written.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build-test/pictorn}")
out=$root/docs
pictures=$root/examples/warbrace/PIC
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 1; }

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v import >/dev/null || need+=(imagemagick)
command -v openbox >/dev/null || need+=(openbox)
if [ ${#need[@]} -gt 0 ]; then
    apt-get install -y "${need[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/pictorn-screenshots-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <&"$fd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number
# Focus, and dialogs placed over their window, as on a desktop.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# A first start: no remembered settings, the sample game folder.
export HOME=$work XDG_CONFIG_HOME=$work/config GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export PICTORN_GAME_FOLDER=$root/examples/warbrace
mkdir -p "$XDG_CONFIG_HOME"

pause() { sleep "${1:-0.7}"; }
keys() { xdotool key --clearmodifiers "$@"; pause; }
# The window (or dialog) of that title, once it is shown.
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
shoot() { import -window "$1" "$2"; echo "wrote $2"; }

# Opens a picture with File > Open, the path typed into the dialog.
open_picture() {
    keys ctrl+o
    window '^Choose a picture$' >/dev/null
    keys ctrl+l
    xdotool type --delay 20 "$1"
    pause
    keys Return
    pause 1.5
}

# Picks the nth enabled item (counted from 1) of the menu whose mnemonic
# letter is given.
menu_item() {
    keys "alt+$1"
    for ((i = 1; i < $2; ++i)); do xdotool key Down; done
    pause 0.3
    keys Return
}

"$program" >"$work/pictorn.log" 2>&1 &
pids+=($!)
main=$(window '^Pictorn')
xdotool windowactivate --sync "$main"
pause 1.5

# The Tools menu with a picture and no selection: Select, Pencil, Picker,
# Fill, the two flips and two turns, Resize (Crop needs a selection),
# Increase contrast, Reduce colors, Convert to grayscale, Highlight invalid,
# Compare reductions...
open_picture "$pictures/tank-photo.jpg"

# Tools > Compare reductions... on the photograph, once its results but the
# slow optimized ones are in.
menu_item t 14
compare=$(window '^Compare reductions$')
pause 8
shoot "$compare" "$out/compare.png"
keys Escape
pause 1

# The photograph made a unit: Tools > Resize, then Tools > Reduce colors,
# with View > Preview beside it (View: Zoom in, Zoom out, Fit to window,
# Actual size, Pixel grid, Show pixels not in palette, Palette, Preview).
menu_item t 9
pause 1
menu_item t 11
pause 3
menu_item v 8
# Room for the palette panel's whole 16 rows, the unit fitted to the view.
xdotool windowsize --sync "$main" 820 600
pause 1
keys ctrl+0
shoot "$main" "$out/main-window.png"

# Edit > Preferences..., the last of the Edit menu.
keys alt+e Up Return
prefs=$(window '^Preferences$')
pause 1
shoot "$prefs" "$out/preferences.png"
keys Escape
