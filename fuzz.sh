#!/bin/bash
# ./fuzz.sh SECONDS [TARGET [LIBFUZZER-OPTIONS...]]
# Builds every libFuzzer target fuzz/fuzz_*.cpp with clang and
# AddressSanitizer + UndefinedBehaviorSanitizer in fuzz-build/ (the CMake
# build with PICTORN_FUZZ), then runs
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
# The libraries and the targets from the CMake build description, with
# clang, both sanitizers and libFuzzer's coverage.
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DPICTORN_SANITIZE=ON -DPICTORN_FUZZ=ON \
    -DPICTORN_TESTS=OFF -DPICTORN_BENCH=OFF >/dev/null
cmake --build "$out" -j6 --target "fuzz_$target"
# Every other target is built too, so that one that no longer builds is
# noticed; only the one asked for has to build.
for src in fuzz/fuzz_*.cpp; do
    name=$(basename "${src%.cpp}")
    [ "$name" = "fuzz_$target" ] && continue
    cmake --build "$out" -j6 --target "$name" >/dev/null 2>&1 ||
        echo "fuzz.sh: $name does not build; going on without it" >&2
done

bin="$out/fuzz_$target"
[ -x "$bin" ] || { echo "no fuzz target fuzz/fuzz_$target.cpp" >&2; exit 1; }
mkdir -p "$out/corpus/$target" "$out/crashes/$target"
seeds=()
[ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
exec "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/crashes/$target/" -print_final_stats=1 \
    "$@" "$out/corpus/$target" "${seeds[@]}"
