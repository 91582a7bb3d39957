#!/bin/bash
# Cross-builds Pictorn for 64-bit Windows on Debian 12 and packs it.
#
#   windows/build.sh [OUTPUT_FOLDER]      (default: build-windows/out)
#
# The output folder receives pictorn.exe, pictorn-convert.exe, Pictorn.chm,
# the installer pictorn-<version>-windows-x64.exe and the portable zip
# pictorn-<version>-windows-x64.zip.
#
# The libraries the program needs (zlib from Debian's mingw package; libpng,
# libjpeg-turbo, libtiff, the toolkit and googletest from Debian's source
# packages) are built once into a cache folder keyed by their versions and
# build flags, $HOME/.cache/pictorn-windows/<key>; later runs only rebuild
# Pictorn. PICTORN_WINDOWS_CACHE moves the cache, PICTORN_WINDOWS_BUILD the
# build folder. With --deps-only the script stops after the libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

deps_only=0
if [ "${1:-}" = "--deps-only" ]; then
    deps_only=1
    shift
fi

HOST=x86_64-w64-mingw32
WINDOWS_BUILD_PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev binutils-mingw-w64-x86-64
    nsis fp-utils cmake make pkg-config zip dpkg-dev ca-certificates libgtest-dev imagemagick xz-utils"
# shellcheck disable=SC2086
pictorn_install_missing $WINDOWS_BUILD_PACKAGES

jobs=$PICTORN_JOBS
source_dir="$PWD"
build_dir="${PICTORN_WINDOWS_BUILD:-$source_dir/build-windows}"
out_dir="${1:-$build_dir/out}"
cache_root="${PICTORN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pictorn-windows}"

# Debian source packages, pinned so that every machine builds the same
# libraries. They come from bookworm's main suite: the security archive may
# hold a newer version whose Debian part it does not carry.
WX_SOURCE=wxwidgets3.2=3.2.2+dfsg-2
PNG_SOURCE=libpng1.6=1.6.39-2+deb12u5
JPEG_SOURCE=libjpeg-turbo=1:2.1.5-2
TIFF_SOURCE=tiff=4.5.0-6+deb12u4
GTEST_VERSION=$(dpkg-query -W -f='${Version}' libgtest-dev)

DEPS_CFLAGS="-O2"
JPEG_OPTIONS="-DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF"
PNG_OPTIONS="-DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF"
# Only what the toolkit's TIFF handler needs to read and write ordinary files.
TIFF_OPTIONS="-DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF
    -Dcxx=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg12=OFF"
# The toolkit: static MSW port with the libraries the program uses (base,
# core, html for the help) and, inside them, none of the optional parts it
# does not use: fewer files to compile, the longest part of a cold build.
# Precompiled headers roughly halve what is left.
WX_OPTIONS="--with-msw --disable-shared --enable-unicode --disable-tests
    --with-zlib=sys --with-libpng=sys --with-libjpeg=sys --with-libtiff=sys
    --without-expat --disable-xrc --without-regex --without-liblzma
    --without-libcurl --disable-webrequest --disable-webview --disable-mediactrl
    --disable-stc --disable-ribbon --disable-propgrid --disable-aui --disable-richtext
    --without-opengl --disable-glcanvasegl --disable-sockets --disable-ipc
    --disable-protocols --disable-url --disable-fs_inet --disable-debugreport
    --disable-svg --disable-richtooltip --disable-privatefonts
    --disable-grid --disable-dataviewctrl --disable-treelist --disable-calendar --disable-datepick
    --disable-timepick --disable-wizarddlg --disable-animatectrl --disable-mdi --disable-mdidoc
    --disable-docview --disable-joystick --disable-sound --disable-taskbaricon --disable-notifmsg
    --disable-commandlinkbutton --disable-addremovectrl --disable-actindicator --disable-bannerwindow
    --disable-rearrangectrl --disable-richmsgdlg --disable-infobar --disable-odcombobox
    --disable-bmpcombobox --disable-editablebox --disable-fswatcher --disable-secretstore
    --disable-dialupman --disable-postscript --disable-splash --disable-tipdlg --disable-tipwindow
    --disable-treebook --disable-toolbook --disable-listbook --disable-choicebook --disable-searchctrl
    --disable-finddlg --disable-metafile --disable-tarstream --disable-uiactionsim --disable-snglinst
    --disable-spellcheck --disable-prefseditor --disable-creddlg --disable-sash --disable-fontpicker
    --enable-pch"

compiler_version=$($HOST-g++-posix -dumpfullversion)-$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
deps_key_text="compiler=$compiler_version zlib=$zlib_version
$WX_SOURCE $PNG_SOURCE $JPEG_SOURCE $TIFF_SOURCE googletest=$GTEST_VERSION
cflags=$DEPS_CFLAGS
jpeg=$JPEG_OPTIONS
png=$PNG_OPTIONS
tiff=$TIFF_OPTIONS
wx=$WX_OPTIONS"
deps_key=$(printf '%s' "$deps_key_text" | sha256sum | cut -c1-16)
deps="$cache_root/$deps_key"
# Without symbolic links: CMake takes the toolkit's folders, as wx-config
# names them, for the target's only when they lie below this one.
export PICTORN_WINDOWS_DEPS="$(realpath -m "$deps/prefix")"

log() { echo "=== $(date +%H:%M:%S) $*"; }

# Downloads and unpacks a Debian source package (NAME=VERSION) with an apt
# state of our own, so the machine's apt sources are left as they are.
fetch_source() {
    local spec="$1" dest="$2"
    local apt_dir="$cache_root/apt"
    local apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
                       -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                       -o DPkg::Lock::Timeout=900 -o APT::Sandbox::User=root)
    if [ ! -f "$apt_dir/updated" ]; then
        mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        cat > "$apt_dir/sources/bookworm-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        apt-get "${apt_options[@]}" -qq update
        touch "$apt_dir/updated"
    fi
    mkdir -p "$dest"
    (cd "$dest" && apt-get "${apt_options[@]}" -qq source --download-only "$spec" >/dev/null)
    local dsc
    dsc=$(ls "$dest"/*.dsc | head -1)
    (cd "$dest" && dpkg-source --no-check -x "$(basename "$dsc")" src >/dev/null)
}

# cmake_dep SOURCE_DIR BUILD_DIR OPTIONS...: configures, builds and installs
# one CMake-built library into the cache.
cmake_dep() {
    local src="$1" bld="$2"
    shift 2
    cmake -S "$src" -B "$bld" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/windows/mingw-toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$DEPS_CFLAGS" \
        -DCMAKE_CXX_FLAGS_RELEASE="$DEPS_CFLAGS" \
        -DCMAKE_INSTALL_PREFIX="$PICTORN_WINDOWS_DEPS" "$@" >/dev/null
    cmake --build "$bld" -j$jobs >/dev/null
    cmake --install "$bld" >/dev/null
}

build_deps() {
    local work="$deps/work"
    rm -rf "$deps"
    mkdir -p "$work" "$PICTORN_WINDOWS_DEPS"
    printf '%s\n' "$deps_key_text" > "$deps/key.txt"

    log "fetching source packages"
    fetch_source "$JPEG_SOURCE" "$work/jpeg"
    fetch_source "$PNG_SOURCE" "$work/png"
    fetch_source "$TIFF_SOURCE" "$work/tiff"
    fetch_source "$WX_SOURCE" "$work/wx"

    log "building libjpeg-turbo"
    # shellcheck disable=SC2086
    cmake_dep "$work/jpeg/src" "$work/jpeg/build" $JPEG_OPTIONS
    log "building libpng"
    # shellcheck disable=SC2086
    cmake_dep "$work/png/src" "$work/png/build" $PNG_OPTIONS
    log "building libtiff"
    # shellcheck disable=SC2086
    cmake_dep "$work/tiff/src" "$work/tiff/build" $TIFF_OPTIONS
    log "building googletest"
    cmake_dep /usr/src/googletest "$work/gtest/build" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

    log "building the toolkit (the long part)"
    mkdir -p "$work/wx/build"
    # shellcheck disable=SC2086
    (cd "$work/wx/build" &&
        ../src/configure --host=$HOST --build="$(gcc -dumpmachine)" --prefix="$PICTORN_WINDOWS_DEPS" \
            CC=$HOST-gcc-posix CXX=$HOST-g++-posix WINDRES=$HOST-windres \
            CFLAGS="$DEPS_CFLAGS" CXXFLAGS="$DEPS_CFLAGS" \
            CPPFLAGS="-I$PICTORN_WINDOWS_DEPS/include" LDFLAGS="-L$PICTORN_WINDOWS_DEPS/lib" \
            $WX_OPTIONS > configure.log &&
        make -j$jobs > make.log 2>&1 &&
        make install > install.log)

    rm -rf "$work"
    touch "$deps/complete"
    log "libraries ready in $deps"
}

# Runs on one machine share the cache: one fills it under a lock while the
# others wait, and a finished cache is never removed (only the remains of a
# build that did not finish are, by the run that holds the lock).
if [ ! -f "$deps/complete" ]; then
    mkdir -p "$cache_root"
    exec 9>"$cache_root/lock"
    if ! flock -n 9; then
        log "waiting for another build to finish filling $cache_root"
        flock 9
    fi
    if [ ! -f "$deps/complete" ]; then
        build_deps
    fi
    flock -u 9
    exec 9>&-
fi
log "libraries from the cache $deps"
[ $deps_only = 1 ] && exit 0

# The licence notices of the libraries linked into the programs, for the
# installer and the zip: each Debian source package's debian/copyright (the
# copyright holders and licence texts of the very sources built), taken from
# its small Debian part alone, and the mingw zlib package's copyright file.
# Kept beside the libraries' cache, under the same key.
gather_notices() {
    local dir="$1" apt_dir="$cache_root/apt"
    [ -f "$dir/complete" ] && return 0
    local apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
                       -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                       -o DPkg::Lock::Timeout=900 -o APT::Sandbox::User=root)
    log "gathering the libraries' licence notices"
    rm -rf "$dir"
    mkdir -p "$dir/parts"
    local spec name uri
    for spec in "$JPEG_SOURCE" "$PNG_SOURCE" "$TIFF_SOURCE" "$WX_SOURCE"; do
        name=${spec%%=*}
        uri=$(apt-get "${apt_options[@]}" -qq source --print-uris "$spec" |
            sed -n "s/^'\([^']*\.debian\.tar\.[a-z]*\)'.*/\1/p" | head -1)
        [ -n "$uri" ] || { echo "no Debian part found for $spec" >&2; exit 1; }
        /usr/lib/apt/apt-helper -o APT::Sandbox::User=root -qq download-file "$uri" "$dir/parts/$name.tar" >/dev/null
        tar -xOf "$dir/parts/$name.tar" debian/copyright > "$dir/$name.txt"
        [ -s "$dir/$name.txt" ] || { echo "no debian/copyright in $uri" >&2; exit 1; }
    done
    mv "$dir/libpng1.6.txt" "$dir/libpng.txt"
    mv "$dir/tiff.txt" "$dir/libtiff.txt"
    mv "$dir/wxwidgets3.2.txt" "$dir/wxwidgets.txt"
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$dir/zlib.txt"
    rm -rf "$dir/parts"
    touch "$dir/complete"
}
notices_dir="$cache_root/notices/$deps_key"
gather_notices "$notices_dir"

log "building Pictorn"
# Pictorn's own objects go through ccache when it is there, with paths taken
# relative to the checkout, so another clone of the same sources reuses them.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$source_dir"
fi
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/windows/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DwxWidgets_CONFIG_EXECUTABLE="$PICTORN_WINDOWS_DEPS/bin/wx-config" \
    -DPICTORN_TESTS=OFF -DPICTORN_BENCH=OFF -DPICTORN_NOTICES="$notices_dir" >/dev/null
cmake --build "$build_dir" -j$jobs

# Nothing may need a DLL that Windows does not bring: no C++ runtime, no
# toolkit, no image library.
windows_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll gdiplus.dll kernel32.dll msimg32.dll msvcrt.dll
    ole32.dll oleacc.dll oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll
    winmm.dll winspool.drv ws2_32.dll d2d1.dll dwrite.dll imm32.dll hhctrl.ocx "
windows_dlls=" $(echo $windows_dlls) "  # one space between names, for the match below
for exe in pictorn.exe pictorn-convert.exe; do
    for dll in $($HOST-objdump -p "$build_dir/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        case "$windows_dlls" in
            *" $dll "*) ;;
            *) echo "$exe needs $dll, which Windows does not have" >&2; exit 1 ;;
        esac
    done
done

log "packing the installer and the zip"
(cd "$build_dir" && cpack >/dev/null)

mkdir -p "$out_dir"
version=$(sed -n 's/^project(Pictorn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package="pictorn-$version-windows-x64"
cp "$build_dir/pictorn.exe" "$build_dir/pictorn-convert.exe" "$build_dir/Pictorn.chm" "$build_dir/Pictorn.htb" \
    "$build_dir/$package.exe" "$build_dir/$package.zip" "$out_dir/"
log "done: $out_dir"
ls -l "$out_dir"
