#!/bin/bash
# ./fuzz.sh SECONDS [TARGET [LIBFUZZER-OPTIONS...]]
# Builds every libFuzzer target fuzz/fuzz_*.cpp with clang and
# AddressSanitizer + UndefinedBehaviorSanitizer in fuzz-build/, then runs
# TARGET (default: reader) for SECONDS on one core. New inputs go to
# fuzz-build/corpus/TARGET; crashes to fuzz-build/crashes/TARGET (copy them
# into fuzz/corpus/TARGET so the ordinary build replays them). Further
# options go to libFuzzer, e.g. -fork=1 -ignore_crashes=1 -ignore_timeouts=1
# -ignore_ooms=1 to keep going after a finding.
set -euo pipefail
cd "$(dirname "$0")"
seconds="${1:?usage: ./fuzz.sh SECONDS [TARGET]}"
target="${2:-reader}"
shift $(( $# < 2 ? $# : 2 ))

source tools/setup.sh
pictorn_install_missing clang libwxgtk3.2-dev

out=fuzz-build
mkdir -p "$out/obj"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I.
       -fsanitize=address,undefined -fno-sanitize-recover=undefined)
wxflags=$(wx-config --cxxflags)
wxlibs="$(wx-config --libs core,base) -lz -ljpeg"

# The lbm and ops libraries, instrumented for coverage but without
# libFuzzer's main.
objs=()
for src in lbm/*.cpp ops/*.cpp; do
    obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find lbm ops -name '*.h' -newer "$obj")" ]; then
        clang++ "${flags[@]}" -fsanitize=fuzzer-no-link $wxflags -c "$src" -o "$obj"
    fi
    objs+=("$obj")
done
rm -f "$out/liblbm_fuzz.a"
ar rcs "$out/liblbm_fuzz.a" "${objs[@]}"

# Every target is built; only the one asked for has to build.
for src in fuzz/fuzz_*.cpp; do
    name=$(basename "${src%.cpp}")
    if ! clang++ "${flags[@]}" -fsanitize=fuzzer $wxflags "$src" "$out/liblbm_fuzz.a" $wxlibs -o "$out/$name"; then
        [ "$name" = "fuzz_$target" ] && exit 1
        echo "fuzz.sh: $name does not build; going on without it" >&2
    fi
done

bin="$out/fuzz_$target"
[ -x "$bin" ] || { echo "no fuzz target fuzz/fuzz_$target.cpp" >&2; exit 1; }
mkdir -p "$out/corpus/$target" "$out/crashes/$target"
seeds=()
[ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/crashes/$target/" -print_final_stats=1 \
    "$@" "$out/corpus/$target" "${seeds[@]}"
