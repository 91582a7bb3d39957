#!/bin/bash
# Sets up what is missing, builds a release build in build/ and starts Pictorn.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

pictorn_install_missing $PICTORN_BUILD_PACKAGES

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Pictorn is a desktop program and needs one." >&2
    exit 1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPICTORN_TESTS=OFF -DPICTORN_BENCH=OFF >/dev/null
cmake --build build -j"$PICTORN_JOBS"

# Without an installed game, try the sample game folder that comes with us.
if [ -z "${PICTORN_GAME_FOLDER:-}" ] && [ -d examples/warbrace ]; then
    prefix="${WINEPREFIX:-$HOME/.wine}"
    if ! grep -qi 'Velmora\\\\\\\\Warbrace' "$prefix/system.reg" 2>/dev/null; then
        export PICTORN_GAME_FOLDER="$PWD/examples/warbrace"
    fi
fi

exec build/pictorn "$@"
