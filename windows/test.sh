#!/bin/bash
# Tests the Windows build under Wine, after windows/build.sh:
#
#   windows/test.sh [unit] [convert] [wildcard] [gui] [look] [installer]
#                                                           (default: all)
#
#   unit       the unit test programs, cross-built, run by ctest under Wine
#   convert    pictorn-convert.exe writes the same bytes as the Linux build
#   gui        the program starts, finds the game through the registry (both
#              views), opens, reduces and saves a picture, and opens its help
#   wildcard   pictorn-convert.exe expands PIC\*.lbm itself, as cmd does not
#   look       the icon resource in its sizes, the program's icon in the
#              title bar, every toolbar button at the default size, and the
#              help in the program's own viewer where Windows' cannot show it
#   installer  the installer installs silently, the Start menu entry starts
#              the program, the installed converter works, the licence and
#              the libraries' notices are there, and the uninstaller leaves
#              nothing behind
#
# Wine runs in a prefix of its own (build-windows/wine) and every window in
# an Xvfb display of its own; screenshots go to build-windows/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

# Only Wine's 64-bit part: the programs and the installer are all 64-bit.
# (Wine's 32-bit part, wine32:i386, cannot even start on a kernel without
# 32-bit support, and with it installed the wine command tries it first.)
# shellcheck disable=SC2086
# fonts-wine holds the fonts Wine draws its windows with (Tahoma, and the
# Marlett of the caption buttons); icoutils reads the programs' icons.
pictorn_install_missing wine wine64 xvfb xauth x11-utils xdotool imagemagick cmake make g++ libwxgtk3.2-dev \
    libgtk-3-dev pkg-config fonts-wine icoutils unzip

source_dir="$PWD"
# The tests and the Linux converter go through ccache when it is there.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$source_dir"
fi
build_dir="${PICTORN_WINDOWS_BUILD:-$source_dir/build-windows}"
shots="$build_dir/screenshots"
version=$(sed -n 's/^project(Pictorn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup_exe="$build_dir/pictorn-$version-windows-x64.exe"
for f in pictorn.exe pictorn-convert.exe Pictorn.chm "$(basename "$setup_exe")"; do
    [ -f "$build_dir/$f" ] || { echo "windows/test.sh: $build_dir/$f is missing; run windows/build.sh first" >&2; exit 1; }
done

checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(unit convert wildcard gui look installer)

export WINEPREFIX="$build_dir/wine"
export WINEDEBUG=-all
# No downloads of Wine's Mono and Gecko, and no dialogs asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Wine's loader puts the shared user data at a fixed address; with the
# address space laid out at random, something else is now and then there
# already ("failed to map the shared user data"), and the program never
# starts: under load about one start in a few thousand, silently with the
# messages off. Every start goes through setarch -R, which lays the address
# space out as the loader expects (the unit tests' emulator too, in
# windows/mingw-toolchain.cmake).
wine() { setarch -R /usr/bin/wine "$@"; }
export -f wine

failures=0
passes=0
log() { echo "=== $(date +%H:%M:%S) $*"; }
pass() { echo "PASS: $*"; passes=$((passes + 1)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A Windows path for a local one (Wine's Z: drive is the root folder).
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

display_pid=""
start_display() {
    local fd_file="$build_dir/display.txt"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    display_pid=$!
    for _ in $(seq 50); do
        [ -s "$fd_file" ] && break
        sleep 0.2
    done
    export DISPLAY=":$(head -1 "$fd_file")"
}
stop_all() {
    wineserver -k 2>/dev/null || true
    [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
}
trap stop_all EXIT

start_display
mkdir -p "$shots"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "making the Wine prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
# Wine finds the fonts of fonts-wine only in the prefix's Fonts folder;
# without them its windows show "0 1 r" for the caption buttons.
cp -u /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

# --- unit tests ---------------------------------------------------------
run_unit() {
    log "unit tests under Wine"
    # windows/build.sh leaves the tests out of what it packs; build them here.
    cmake "$build_dir" -DPICTORN_TESTS=ON >/dev/null
    cmake --build "$build_dir" -j"$PICTORN_JOBS"
    if ctest --test-dir "$build_dir" -L unit -j"$PICTORN_JOBS" --output-on-failure; then
        pass "unit tests under Wine"
    else
        fail "unit tests under Wine"
    fi
}

# --- the same bytes as the Linux build ----------------------------------
linux_convert=""
build_linux_convert() {
    # ./test.sh's build has it already (CI runs it first): bring that one up
    # to date rather than building the libraries a third time.
    local dir="$source_dir/build-test"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        dir="$build_dir/linux"
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTORN_TESTS=OFF -DPICTORN_BENCH=OFF >/dev/null
    fi
    log "building the Linux pictorn-convert to compare with ($dir)"
    cmake --build "$dir" -j"$PICTORN_JOBS" --target pictorn-convert >/dev/null
    linux_convert="$dir/pictorn-convert"
}

# Every conversion of the comparison, one a line: options|input|output
# extension.
conversions() {
    local game="--game-folder $source_dir/examples/warbrace"
    local pictures=("$source_dir"/examples/warbrace/PIC/*)
    local lbms=("$source_dir"/fuzz/corpus/reader/*)
    local some_lbms=("$source_dir"/fuzz/corpus/reader/{deep24,ham6,ehb,pbm_br1,rgb8}.lbm)
    local f ext op match dither
    # Decoding: every LBM of the tests and the pictures, written three ways.
    for f in "${lbms[@]}" "${pictures[@]}"; do
        for ext in lbm bmp png; do
            echo "|$f|$ext"
        done
    done
    # The other formats the toolkit reads, and every file that once broke
    # one of its decoders: the same pixels, or the same refusal.
    for f in "$source_dir"/fuzz/corpus/formats/*; do
        echo "|$f|bmp"
    done
    # Reduction in every matching mode and diffusion method, at the standard
    # size and at the picture's own (the optimized search at the standard
    # size only: on a photograph it takes seconds).
    for f in "${pictures[@]}" "${some_lbms[@]}"; do
        for match in rgb luv lab; do
            for dither in none floyd-steinberg stucki fine ordered optimized; do
                echo "$game --match $match --dither $dither --resize --reduce|$f|lbm"
                [ "$dither" = optimized ] || echo "$game --match $match --dither $dither --reduce|$f|png"
            done
        done
    done
    # Every adjustment.
    for f in "${pictures[@]}" "${some_lbms[@]}"; do
        for op in flip-horizontal flip-vertical grayscale contrast resize highlight-invalid "crop 3,2,40,30"; do
            echo "$game --$op|$f|bmp"
        done
    done
    # Several in a row, as an artist would.
    for f in "${pictures[@]}"; do
        echo "$game --contrast --resize --reduce --highlight-invalid|$f|lbm"
        echo "$game --grayscale --flip-vertical --resize --reduce|$f|png"
    done
}

# One conversion with the Windows converter, started by Wine directly (no
# batch file: cmd told a start that failed as 9009, "cannot run that
# command"). A start that Wine itself reports as failed (its loader's own
# "wine: ..." line, or "Application could not be started") is tried again,
# at most twice, and counted; whatever the program answers is never
# retried. The loader's errors are let through for that.
#   convert_windows N OPTIONS INPUT OUTPUT   (OPTIONS with Windows paths)
convert_windows() {
    local n="$1" options="$2" input="$3" output="$4" try rc
    for try in 1 2 3; do
        # shellcheck disable=SC2086
        WINEDEBUG=-all,err+virtual wine "$windows_convert" $options "$input" "$output" >/dev/null \
            2>"$work/windows/$n.err" && rc=0 || rc=$?
        if ! grep -qE '^(err:virtual:[a-z_]* )?wine: |^Application could not be started' "$work/windows/$n.err"; then
            echo "$rc" >"$work/windows/$n.rc"
            return 0
        fi
        echo "$n: start failed (try $try): $(head -1 "$work/windows/$n.err")" >>"$work/launch-retries.txt"
    done
    echo "launcher" >"$work/windows/$n.rc"
}

run_convert() {
    build_linux_convert
    work="$build_dir/compare"
    rm -rf "$work"
    mkdir -p "$work/linux" "$work/windows"
    : >"$work/list.txt"
    : >"$work/launch-retries.txt"
    # One conversion a line: number|options|input|extension|Windows options|Windows input
    local n=0 options input ext jobs_file="$work/jobs.txt"
    : >"$jobs_file"
    local game_win
    game_win=$(winpath "$source_dir/examples/warbrace")
    while IFS='|' read -r options input ext; do
        n=$((n + 1))
        echo "$n: $options $input $ext" >>"$work/list.txt"
        printf '%s|%s|%s|%s|%s|%s\n' "$n" "$options" "$input" "$ext" \
            "${options//$source_dir\/examples\/warbrace/$game_win}" "$(winpath "$input")" >>"$jobs_file"
    done < <(conversions)
    windows_convert=$(winpath "$build_dir/pictorn-convert.exe")
    export -f convert_windows
    export work windows_convert

    log "converting with both builds, $PICTORN_JOBS at a time"
    # shellcheck disable=SC2016
    cut -d'|' -f1-4 "$jobs_file" | while IFS='|' read -r n options input ext; do
        # shellcheck disable=SC2086
        "$linux_convert" $options "$input" "$work/linux/$n.$ext" </dev/null 2>/dev/null && rc=0 || rc=$?
        echo "$rc" >"$work/linux/$n.rc"
    done &
    local linux_pid=$!
    wineserver -p 60 2>/dev/null || true # one server for all the conversions, not one each
    # shellcheck disable=SC2016
    while IFS='|' read -r n options input ext winopts wininput; do
        printf '%s\0%s\0%s\0%s\0' "$n" "$winopts" "$wininput" "$(winpath "$work/windows/$n.$ext")"
    done <"$jobs_file" | xargs -0 -n4 -P"$PICTORN_JOBS" bash -c 'convert_windows "$@"' _
    wait $linux_pid

    local differ=0 i
    for i in $(seq "$n"); do
        local rl rw
        rl=$(cat "$work/linux/$i.rc")
        rw=$(cat "$work/windows/$i.rc" 2>/dev/null || echo missing)
        local out_l out_w
        out_l=$(ls "$work/linux/$i".* | grep -v '\.rc$' || true)
        out_w=$(ls "$work/windows/$i".* | grep -v '\.\(rc\|err\)$' || true)
        if [ "$rl" != "$rw" ]; then
            echo "exit status $rl on Linux, $rw on Windows: $(sed -n "${i}p" "$work/list.txt")"
            sed 's/^/    Windows: /' "$work/windows/$i.err" 2>/dev/null | head -5
            differ=$((differ + 1))
        elif [ -n "$out_l" ] || [ -n "$out_w" ]; then
            if [ -z "$out_l" ] || [ -z "$out_w" ] || ! cmp -s "$out_l" "$out_w"; then
                echo "different output: $(sed -n "${i}p" "$work/list.txt")"
                differ=$((differ + 1))
            fi
        fi
    done
    local written retries
    written=$(ls "$work/linux" | grep -vc '\.rc$' || true)
    retries=$(wc -l <"$work/launch-retries.txt")
    [ "$retries" -eq 0 ] || { echo "Wine failed to start the converter $retries times, each tried again:"; cat "$work/launch-retries.txt"; }
    if [ "$differ" -eq 0 ]; then
        pass "pictorn-convert.exe: $n conversions ($written files written) byte for byte as on Linux ($retries starts retried)"
    else
        fail "pictorn-convert.exe: $differ of $n conversions differ from Linux (see $work)"
    fi
}

# --- the program's window ------------------------------------------------
# Waits (up to a minute) for a visible window whose title matches, prints its
# id.
wait_window() {
    local name="$1" id=""
    for _ in $(seq 120); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && break
        sleep 0.5
    done
    echo "$id"
}
# Waits until no visible window's title matches.
wait_window_gone() {
    for _ in $(seq 60); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.5
    done
    return 1
}
# A fingerprint of a window's pixels.
pixels() { import -window "$1" rgb:- 2>/dev/null | md5sum; }
# Waits (up to 30 s) until a window's pixels differ from a fingerprint, then
# until they settle.
wait_repaint() {
    local win="$1" before="$2" now last=""
    for _ in $(seq 60); do
        now=$(pixels "$win")
        [ "$now" != "$before" ] && break
        sleep 0.5
    done
    for _ in $(seq 20); do
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.5
        now=$(pixels "$win")
    done
}
# Waits until a file exists and its size stops changing.
wait_file() {
    local size="" last="-"
    for _ in $(seq 60); do
        if [ -f "$1" ]; then
            size=$(stat -c %s "$1")
            [ "$size" = "$last" ] && return 0
            last=$size
        fi
        sleep 0.5
    done
    return 1
}
shot() { import -window root "$shots/$1.png"; }
keys() { xdotool key --delay 200 "$@"; }

# One session: the game's key in one registry view, then open (by bare file
# name, which works only when the dialog starts in the game's picture folder),
# reduce (which needs the game's palette), save, help.
gui_session() {
    local view="$1" key="$2"
    local game_dir saved expected
    game_dir=$(winpath "$source_dir/examples/warbrace")
    saved="$build_dir/gui-$view.lbm"
    expected="$build_dir/gui-expected.lbm"
    rm -f "$saved"
    # No settings from an earlier session (they would remember the folders):
    # the game can only be found through its key.
    wine reg delete 'HKCU\Software\pictorn' /f >/dev/null 2>&1 || true
    wine reg delete 'HKLM\SOFTWARE\Velmora' /f >/dev/null 2>&1 || true
    wine reg delete 'HKLM\SOFTWARE\Wow6432Node\Velmora' /f >/dev/null 2>&1 || true
    wine reg add "$key" /v 'Installed to' /d "$game_dir" /f >/dev/null 2>&1

    log "GUI, game key in the $view view only"
    (cd "$build_dir" && wine pictorn.exe >/dev/null 2>&1 &)
    local win
    win=$(wait_window '^Pictorn$')
    if [ -z "$win" ]; then
        fail "GUI ($view): no window titled Pictorn"
        wineserver -k || true
        return
    fi
    wait_repaint "$win" ""
    local size
    size=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
    shot "$view-1-started"
    # 400 high, and 480 wide or as wide as the toolbar needs (the look check
    # sees every button).
    if [[ "$size" =~ ^([0-9]+)x400$ ]] && [ "${BASH_REMATCH[1]}" -ge 480 ]; then
        pass "GUI ($view): window titled Pictorn, $size"
    else
        fail "GUI ($view): window is $size, not 480 (or wider) by 400"
    fi

    xdotool windowfocus --sync "$win" 2>/dev/null || true
    keys ctrl+o
    local dialog
    dialog=$(wait_window '^Choose a picture$')
    wait_repaint "$dialog" ""
    shot "$view-2-open-dialog"
    xdotool type --delay 50 "tank-unit.png"
    keys Return
    local opened
    opened=$(wait_window '^Pictorn: tank-unit.png$')
    [ -n "$opened" ] && wait_repaint "$opened" ""
    shot "$view-3-opened"
    if [ -n "$dialog" ] && [ -n "$opened" ]; then
        pass "GUI ($view): the Open dialog starts in the game's PIC folder and opens the picture"
    else
        fail "GUI ($view): could not open tank-unit.png by name from the game's picture folder"
        wineserver -k || true
        return
    fi

    # Tools menu, Reduce colors: the sixth item from the end, before
    # Grayscale, Highlight invalid, Compare reductions, Check unit and
    # Reserved entries (counting from the end steps over no disabled item).
    local before
    before=$(pixels "$opened")
    xdotool windowfocus --sync "$opened" 2>/dev/null || true
    keys alt+t Up Up Up Up Up Up Return
    wait_repaint "$opened" "$before"
    shot "$view-4-reduced"
    import -window "$opened" "$shots/$view-window.png"

    keys ctrl+a
    local save_dialog
    save_dialog=$(wait_window '^Enter name for saved image$')
    keys ctrl+a BackSpace
    xdotool type --delay 30 "$(winpath "$saved")"
    keys Return
    wait_file "$saved" || true
    [ -n "$save_dialog" ] && wait_window_gone '^Enter name for saved image$' || true
    shot "$view-5-saved"
    if [ -f "$saved" ] && cmp -s "$saved" "$expected"; then
        pass "GUI ($view): reduced with the game palette and saved the same LBM as pictorn-convert"
    else
        fail "GUI ($view): the saved LBM $saved is missing or differs from $expected"
    fi

    # Help menu, its first item.
    xdotool windowfocus --sync "$opened" 2>/dev/null || true
    keys alt+h Return
    local help
    # The program's own viewer is titled by the page, Windows' by the book.
    help=$(wait_window 'Help: Pictorn|Pictorn Help')
    [ -n "$help" ] && wait_repaint "$help" ""
    shot "$view-6-help"
    if [ -n "$help" ]; then
        pass "GUI ($view): the help file opens in the help viewer"
    else
        fail "GUI ($view): no help viewer window"
    fi
    wineserver -k || true
    wineserver -w || true
}

run_gui() {
    [ -n "$linux_convert" ] || build_linux_convert
    # Xvfb has no window manager: let Wine draw the caption and frame, as
    # Windows does, so the screenshots show the whole window.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    "$linux_convert" --game-folder "$source_dir/examples/warbrace" --reduce \
        "$source_dir/examples/warbrace/PIC/tank-unit.png" "$build_dir/gui-expected.lbm"
    gui_session 64-bit 'HKLM\SOFTWARE\Velmora\Warbrace'
    gui_session 32-bit 'HKLM\SOFTWARE\Wow6432Node\Velmora\Warbrace'
    wine reg delete 'HKLM\SOFTWARE\Wow6432Node\Velmora' /f >/dev/null 2>&1 || true
}

# --- wildcards -----------------------------------------------------------
# cmd hands "PIC\*.lbm" to the program as it is; the converter expands it,
# as a shell does on Linux, so both builds tell the same.
run_wildcard() {
    [ -n "$linux_convert" ] || build_linux_convert
    log "wildcards in pictorn-convert.exe's arguments"
    local game="$source_dir/examples/warbrace" exe ok=1 pattern
    exe=$(winpath "$build_dir/pictorn-convert.exe")
    # pattern on Windows|the same on Linux (upper case: Windows' names have no case)
    for pattern in 'PIC\*.lbm|PIC/*.lbm' 'PIC\TANK*|PIC/tank*' 'PIC\*.???|PIC/*.???'; do
        local win=${pattern%|*} lin=${pattern#*|} out_w out_l rc_w=0 rc_l=0
        out_w=$(cd "$game" && wine cmd /c "$exe --game-folder . --check $win" 2>&1 | tr -d '\r' | tr '\\' /) || rc_w=$?
        # shellcheck disable=SC2086
        out_l=$(cd "$game" && "$linux_convert" --game-folder . --check $lin 2>&1) || rc_l=$?
        if [ "$out_w" != "$out_l" ] || [ $rc_w != $rc_l ]; then
            echo "--check $win: status $rc_w, \"$out_w\"; on Linux $lin: status $rc_l, \"$out_l\""
            ok=0
        fi
    done
    local out rc=0
    out=$(cd "$game" && wine cmd /c "$exe --game-folder . --check PIC\*.gif" 2>&1 | tr -d '\r') || rc=$?
    if [ "$out" != 'pictorn-convert: no file matches "PIC\*.gif"' ] || [ $rc != 1 ]; then
        echo "--check PIC\*.gif: status $rc, \"$out\""
        ok=0
    fi
    [ $ok = 1 ] && pass "pictorn-convert.exe expands * and ? as a shell would, and says when nothing matches" ||
        fail "pictorn-convert.exe: wildcards"
}

# --- the look of a Windows program -----------------------------------------
# Whether a small picture appears in a larger one (a strip of an icon in a
# screenshot): prints "X Y" of the best place, and succeeds when the strip is
# there pixel for pixel (within a little colour difference).
find_picture() {
    local big="$1" small="$2" result
    result=$(compare -metric AE -fuzz 6% -subimage-search "$big" "$small" null: 2>&1 || true)
    [[ "$result" =~ ^([0-9.e+]+)\ @\ ([0-9]+),([0-9]+) ]] || return 1
    echo "${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
    [ "${BASH_REMATCH[1]}" = 0 ]
}

run_look() {
    log "the icon, the toolbar and the help viewer"
    local work="$build_dir/look"
    rm -rf "$work"
    mkdir -p "$work"
    # The icon resource: the program's picture from 16 to 256 pixels.
    local sizes
    wrestool -x -t 14 "$build_dir/pictorn.exe" -o "$work" 2>/dev/null || true
    sizes=$(for f in "$work"/*PICTORN*.ico; do identify -format '%w ' "$f" 2>/dev/null; done | tr ' ' '\n' | sort -n | tr '\n' ' ')
    if [ "$sizes" = "16 32 48 64 128 256 " ]; then
        pass "look: pictorn.exe's icon resource holds the program's icon at 16, 32, 48, 64, 128 and 256 pixels"
    else
        fail "look: pictorn.exe's icon resource has the sizes \"$sizes\""
    fi

    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wine reg delete 'HKCU\Software\pictorn' /f >/dev/null 2>&1 || true
    # The game found, so that no box says it is not.
    wine reg add 'HKLM\SOFTWARE\Velmora\Warbrace' /v 'Installed to' \
        /d "$(winpath "$source_dir/examples/warbrace")" /f >/dev/null 2>&1
    (cd "$build_dir" && wine pictorn.exe >/dev/null 2>&1 &)
    local win
    win=$(wait_window '^Pictorn$')
    wine reg delete 'HKLM\SOFTWARE\Velmora' /f >/dev/null 2>&1 || true
    if [ -z "$win" ]; then
        fail "look: no window titled Pictorn"
        wineserver -k || true
        return
    fi
    wait_repaint "$win" ""
    # Wine may make the window's X window again as the window takes its
    # final size: then the picture is taken of the one there now.
    if ! import -window "$win" "$work/window.png" 2>/dev/null; then
        win=$(wait_window '^Pictorn$')
        [ -n "$win" ] && wait_repaint "$win" ""
        if [ -z "$win" ] || ! import -window "$win" "$work/window.png"; then
            fail "look: the window titled Pictorn went before its picture was taken"
            wineserver -k || true
            return
        fi
    fi
    cp "$work/window.png" "$shots/look-window.png"
    local width
    width=$(identify -format '%w' "$work/window.png")

    # The title bar's icon: the middle of the 16-pixel program icon (the
    # framed landscape), not the toolkit's default.
    convert "$source_dir/icons/hicolor/16x16/apps/pictorn.png" -crop 12x5+2+3 +repage -alpha off "$work/icon-strip.png"
    convert "$work/window.png" -crop 60x40+0+0 +repage "$work/caption.png"
    if find_picture "$work/caption.png" "$work/icon-strip.png" >/dev/null; then
        pass "look: the program's icon in the title bar"
    else
        fail "look: the title bar does not show the program's icon (see $shots/look-window.png)"
    fi

    # Every toolbar button: Help, the last one, is all there, inside the
    # window (its fully opaque middle rows, which show no background).
    convert "$source_dir/help/images/help.png" -crop 16x6+0+5 +repage -alpha off "$work/help-strip.png"
    local at
    if at=$(find_picture "$work/window.png" "$work/help-strip.png") && [ $(( ${at% *} + 16 )) -le "$width" ]; then
        pass "look: every toolbar button shows in the ${width}-pixel window (Help at x ${at% *})"
    else
        fail "look: the toolbar's last button, Help, is not in the window (see $shots/look-window.png)"
    fi

    # Help: the pages themselves (text, not a blank page) in a viewer of
    # the program's own, as Wine's help viewer has no engine to show them.
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    keys alt+h Return
    local help
    help=$(wait_window '^Help: Pictorn')
    if [ -z "$help" ]; then
        fail "look: no help window"
        wineserver -k || true
        wineserver -w || true
        return
    fi
    wait_repaint "$help" ""
    import -window "$help" "$work/help.png"
    cp "$work/help.png" "$shots/look-help.png"
    # The right half below the viewer's toolbar is the page; its dark
    # pixels are its text (Wine's help viewer, blank, has some 900 in its
    # frame lines).
    local dark
    dark=$(convert "$work/help.png" -gravity SouthEast -crop 50%x80%+0+0 +repage -colorspace Gray \
        -threshold 50% -negate -format '%[fx:int(mean*w*h)]' info:)
    if [ "$dark" -gt 3000 ]; then
        pass "look: the help opens in the program's own viewer with its page shown ($dark dark pixels of text)"
    else
        fail "look: the help window shows no page ($dark dark pixels; see $shots/look-help.png)"
    fi
    wineserver -k || true
    wineserver -w || true

    # The setting HelpViewer=system keeps Windows' viewer (titled by the
    # book) even where it shows blank pages.
    wine reg add 'HKCU\Software\pictorn' /v HelpViewer /d system /f >/dev/null 2>&1
    (cd "$build_dir" && wine pictorn.exe >/dev/null 2>&1 &)
    win=$(wait_window '^Pictorn$')
    [ -n "$win" ] && wait_repaint "$win" ""
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    keys Return alt+h Return
    if [ -n "$(wait_window '^Pictorn Help$')" ]; then
        pass "look: HelpViewer=system opens Windows' help viewer instead"
    else
        fail "look: HelpViewer=system did not open Windows' help viewer"
    fi
    wine reg delete 'HKCU\Software\pictorn' /f >/dev/null 2>&1 || true
    wineserver -k || true
    wineserver -w || true
}

# --- the installer -------------------------------------------------------
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./users/*/Temp -prune -o -path ./windows -prune -o -print | sort)
}
registry_mentions() {
    wine reg query 'HKLM\SOFTWARE' /s 2>/dev/null | tr -d '\r' | grep -ci pictorn || true
}

# The Start menu entry names the installed program, and starting it as
# Explorer would (through the shortcut) opens the program's window.
check_shortcut() {
    local lnk="$1" target
    if [ -z "$lnk" ]; then
        fail "installer: no Start menu entry to start"
        return
    fi
    # The target's path, as the link spells it.
    target=$(strings "$lnk" | grep -i -m1 '^[A-Z]:\\.*\\pictorn\.exe$' || true)
    local unix_target
    unix_target=$(wine winepath -u "$target" 2>/dev/null | tr -d '\r' || true)
    # (start finds the link by its C: path, not by its Z: one.)
    local rel=${lnk#"$WINEPREFIX/drive_c/"}
    (wine start "C:\\${rel//\//\\}" >/dev/null 2>&1 &)
    local win
    win=$(wait_window '^Pictorn$')
    if [ -n "$target" ] && [ -f "$unix_target" ] && [ -n "$win" ]; then
        pass "installer: the Start menu entry starts $target, whose window opens"
    else
        fail "installer: the Start menu entry (target \"$target\") did not start Pictorn"
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w || true
}

# Pictorn's licence and each linked library's notice, in the installation
# and in the zip.
check_notices() {
    local dir="$1" zip="${setup_exe%.exe}.zip" ok=1 f listing
    listing=$(unzip -Z1 "$zip")
    for f in LICENSE.txt notices/libjpeg-turbo.txt notices/libpng.txt notices/libtiff.txt notices/zlib.txt \
        notices/wxwidgets.txt; do
        grep -qi 'copyright' "$dir/$f" 2>/dev/null || { echo "not installed, or no copyright in it: $f"; ok=0; }
        grep -qx "[^/]*/$f" <<<"$listing" || { echo "not in the zip: $f"; ok=0; }
    done
    [ $ok = 1 ] && pass "installer and zip: Pictorn's licence and the notices of the five libraries" ||
        fail "installer and zip: a licence or notice is missing"
}

# Add/Remove Programs shows the program's icon and the installed size.
check_add_remove() {
    local values size icon
    values=$(wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Pictorn' 2>/dev/null | tr -d '\r')
    size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *\(0x[0-9a-fA-F]*\).*/\1/p' <<<"$values")
    icon=$(sed -n 's/^ *DisplayIcon *REG_SZ *//p' <<<"$values")
    # At least the two programs' 19 MB, in KB.
    if [ -n "$size" ] && [ $((size)) -gt 15000 ] && [[ "$icon" =~ \\pictorn\.exe$ ]]; then
        pass "installer: Add/Remove Programs shows $icon's icon and $((size / 1024)) MB"
    else
        fail "installer: Add/Remove Programs has size \"$size\" and icon \"$icon\""
    fi
}

run_installer() {
    log "installer"
    local before after program_dir
    before=$(snapshot)
    program_dir="$WINEPREFIX/drive_c/Program Files/Pictorn"
    wine "$setup_exe" /S >/dev/null 2>&1
    wineserver -w
    local ok=1 f
    for f in pictorn.exe pictorn-convert.exe Pictorn.chm Uninstall.exe examples/warbrace/warbrace.pal \
        examples/warbrace/PIC/tank-photo.jpg; do
        [ -f "$program_dir/$f" ] || { echo "not installed: $f"; ok=0; }
    done
    local menu
    menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Pictorn*.lnk' | head -1)
    [ -n "$menu" ] || { echo "no Start menu entry"; ok=0; }
    wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Pictorn' >/dev/null 2>&1 ||
        { echo "not in Add/Remove Programs"; ok=0; }
    [ $ok = 1 ] && pass "installer: Program Files, Start menu entry, sample game folder, Add/Remove Programs" ||
        fail "installer: something is missing"

    check_shortcut "$menu"
    check_notices "$program_dir"
    check_add_remove

    local converted="$build_dir/installed-convert.lbm"
    rm -f "$converted"
    (cd "$program_dir" && wine ./pictorn-convert.exe --game-folder 'examples\warbrace' --resize --reduce \
        'examples\warbrace\PIC\tank-photo.jpg' "$(winpath "$converted")" >/dev/null 2>&1) || true
    "$linux_convert" --game-folder "$source_dir/examples/warbrace" --resize --reduce \
        "$source_dir/examples/warbrace/PIC/tank-photo.jpg" "$build_dir/installed-expected.lbm"
    if [ -f "$converted" ] && cmp -s "$converted" "$build_dir/installed-expected.lbm"; then
        pass "installer: the installed pictorn-convert.exe converts the sample picture"
    else
        fail "installer: the installed pictorn-convert.exe did not convert the sample picture"
    fi

    wine "$program_dir/Uninstall.exe" /S >/dev/null 2>&1
    wineserver -w
    sleep 1
    wineserver -w
    after=$(snapshot)
    local left
    left=$(diff <(echo "$before") <(echo "$after") || true)
    if [ -z "$left" ] && [ "$(registry_mentions)" = 0 ]; then
        pass "uninstaller: no file, folder or registry key left behind"
    else
        fail "uninstaller left something behind:"
        echo "$left"
        wine reg query 'HKLM\SOFTWARE' /s 2>/dev/null | tr -d '\r' | grep -i pictorn || true
    fi
}

for check in "${checks[@]}"; do
    case "$check" in
        unit) run_unit ;;
        convert) run_convert ;;
        wildcard) run_wildcard ;;
        gui) run_gui ;;
        look) run_look ;;
        installer)
            [ -n "$linux_convert" ] || build_linux_convert
            run_installer
            ;;
        *) echo "unknown check: $check" >&2; exit 2 ;;
    esac
done

echo "windows/test.sh: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
