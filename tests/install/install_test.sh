#!/bin/bash
# Installs the build into a temporary prefix and checks that the installed
# programs work from there: pictorn-convert on the sample pictures, the help
# book, the desktop entry and the manual page.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }

for f in bin/pictorn bin/pictorn-convert share/pictorn/Pictorn.htb share/pictorn/warbrace/warbrace.pal \
         share/applications/pictorn.desktop share/man/man1/pictorn-convert.1 \
         share/icons/hicolor/48x48/apps/pictorn.png; do
    [ -e "$prefix/$f" ] || fail "$f was not installed"
done

desktop-file-validate "$prefix/share/applications/pictorn.desktop" || fail "the desktop entry does not validate"

convert="$prefix/bin/pictorn-convert"
"$convert" --help >/dev/null || fail "--help failed"
game="$prefix/share/pictorn/warbrace"
photo="$(ls "$game"/PIC/*.jpg "$game"/PIC/*.png 2>/dev/null | head -1)"
[ -n "$photo" ] || fail "no sample picture installed"
"$convert" --game-folder "$game" "$photo" --resize --reduce "$prefix/unit.lbm" || fail "conversion failed"
out="$("$convert" --game-folder "$game" --check "$prefix/unit.lbm")" || fail "the converted picture has colours outside the palette: $out"
[ "$out" = "0 pixels not in the game palette" ] || fail "unexpected check output: $out"
"$convert" "$prefix/unit.lbm" "$prefix/unit.png" || fail "reading the LBM file back failed"
[ "$(identify -format '%w x %h' "$prefix/unit.png")" = "160 x 80" ] || fail "the unit picture is not 160 x 80"
echo "install_test: ok"
