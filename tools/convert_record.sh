#!/bin/bash
# tools/convert_record.sh CONVERTER SOURCE-TREE RECORD-DIR
# Runs CONVERTER (a pictorn-convert) on every sample picture and fuzz seed
# of SOURCE-TREE in every mode and records, for each run, its standard
# output, standard error, exit status and every file it wrote, under
# RECORD-DIR/NUMBER. Two records compare with `diff -r`: a change that
# should not change the converter's behaviour leaves them equal.
#   tools/convert_record.sh old/pictorn-convert /tmp/tree /tmp/rec-old
#   tools/convert_record.sh build/pictorn-convert /tmp/tree /tmp/rec-new
#   diff -r /tmp/rec-old /tmp/rec-new
# Give both runs the same SOURCE-TREE: input paths appear in the messages.
set -euo pipefail
convert=$(realpath "${1:?usage: convert_record.sh CONVERTER SOURCE-TREE RECORD-DIR}")
tree=$(realpath "${2:?}")
record="${3:?}"
rm -rf "$record"
mkdir -p "$record"
record=$(realpath "$record")
game="$tree/examples/warbrace"

jobs="$record.jobs"
: >"$jobs"
n=0
# One run a line: its number, then its arguments quoted for the shell.
add() {
    n=$((n + 1))
    printf '%s' "$n" >>"$jobs"
    printf ' %q' "$@" >>"$jobs"
    printf '\n' >>"$jobs"
}

mapfile -t inputs < <(find "$tree/examples/warbrace/PIC" "$tree/fuzz/corpus" -type f | sort)
for in in "${inputs[@]}"; do
    add "$in" out.lbm
    for match in rgb luv; do
        for dither in none floyd-steinberg stucki; do
            add --game-folder "$game" --match $match --dither $dither --reduce "$in" out.lbm
        done
    done
    add --game-folder "$game" --resize --reduce --stats --keep-exact --dither-amount 40 "$in" out.png
    add --game-folder "$game" --reserve "0,240-255" --check "$in"
    add --game-folder "$game" --check-unit "$in"
    add --game-folder "$game" --flip-horizontal --rotate-cw --crop 1,1,5,5 --contrast --grayscale \
        --flip-vertical --rotate-ccw --highlight-invalid "$in" out.bmp
    add --frame 2 "$in" out.tif
    add --quality 40 "$in" out.jpg
    add --game-folder "$game" --compare "$in" cmp
done
# Batches, the palette export and the refusals.
add --game-folder "$game" --reduce --output-dir outdir --format png "${inputs[@]:0:60}"
add --output-dir outdir "$tree/examples/warbrace/PIC"/*
add --game-folder "$game" --check "$tree/examples/warbrace/PIC"/*
for ext in gpl act pal png hex txt; do add --game-folder "$game" --export-palette "palette.$ext"; done
add "$tree/examples" out.png
add "$tree/no such file.png" out.png
add "${inputs[0]}" out.xyz
add --dither sideways "${inputs[0]}" out.png
add --dither-amount 101 "${inputs[0]}" out.png
add --crop 1,2,3 "${inputs[0]}" out.png
add --help
add

run() {
    local id=$1
    shift
    local dir="$record/$id"
    mkdir -p "$dir/files"
    (cd "$dir/files" && "$convert" "$@" >"$dir/stdout" 2>"$dir/stderr"; echo $? >"$dir/rc") || true
}
export -f run
export convert record
tr '\n' '\0' <"$jobs" | xargs -0 -n1 -P6 bash -c 'eval "run $1"' _
rm -f "$jobs"
echo "$n runs recorded in $record"
