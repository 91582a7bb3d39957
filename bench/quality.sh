#!/bin/bash
# The quality of Pictorn's colour reductions against the tools an artist
# could use instead, in one run: every Pictorn mode and every peer found on
# the machine reduce the tuning pictures to the three palettes, and the
# measuring script ranks them on the perceived error.
#
#   bench/quality.sh [PICTORN_CONVERT] [PICTURES]
#
# PICTORN_CONVERT defaults to build-test/pictorn-convert; PICTURES to a
# tuning set made once into ~/.cache/pictorn-quality/tuning. The measuring
# scripts come from QUALITY_DIR (default ../shared/quality beside the
# checkout). Installs the peers (ImageMagick, ffmpeg, GIMP) and python's numpy
# and PIL from Debian when they are missing. Writes one table a palette to
# standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
pictorn_install_missing imagemagick ffmpeg gimp python3-numpy python3-pil

convert=$(realpath "${1:-build-test/pictorn-convert}")
quality=$(realpath "${QUALITY_DIR:-../shared/quality}")
pictures="${2:-${XDG_CACHE_HOME:-$HOME/.cache}/pictorn-quality/tuning}"
if [ ! -d "$pictures" ] || [ -z "$(ls -A "$pictures" 2>/dev/null)" ]; then
    mkdir -p "$pictures"
    bash "$quality/make-tuning-set.sh" "$convert" "$pictures" >/dev/null
fi

# The modes beyond the six the measuring script always runs.
extra="lab:none lab:floyd-steinberg lab:stucki lab:fine lab:ordered lab:optimized
       rgb:fine luv:fine rgb:ordered rgb:optimized luv:optimized"
for palette in examples/warbrace/warbrace.pal "$quality/cube676g.pal" "$quality/earthy64.pal"; do
    echo "## $(basename "$palette")"
    /usr/bin/python3 "$quality/quality_table.py" "$pictures" "$palette" --pictorn "$convert" \
        --pictorn-extra "$(echo $extra)" --no-prototype --jobs "$PICTORN_JOBS"
    echo
done
