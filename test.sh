#!/bin/bash
# Sets up what is missing, builds, and runs every test: the unit tests (no
# display) and the GUI tests (under Xvfb), then the same suite once more built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

pictorn_install_missing $PICTORN_BUILD_PACKAGES $PICTORN_TEST_PACKAGES

export GSETTINGS_BACKEND=memory
export NO_AT_BRIDGE=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
passed=0

# Runs ctest (through the given wrapper, if any) and adds up the tests it ran;
# a failure stops the script.
run_ctest() {
    "$@" --output-on-failure | tee "$log"
    local n
    n=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -1)
    passed=$((passed + ${n:-0}))
}

run_suite() {
    local dir="$1"; shift
    echo "=== $(date +%H:%M:%S) building $dir"
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$PICTORN_JOBS"
    echo "=== $(date +%H:%M:%S) unit tests ($dir)"
    run_ctest ctest --test-dir "$dir" -L unit -j"$PICTORN_JOBS"
    echo "=== $(date +%H:%M:%S) GUI tests ($dir)"
    # GTK and fontconfig keep allocations until exit, so the GUI tests run
    # without leak checking (set in their ctest entries).
    run_ctest xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" -L gui
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTORN_WERROR=ON -DPICTORN_TESTS=ON -DPICTORN_BENCH=ON
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DPICTORN_WERROR=ON -DPICTORN_SANITIZE=ON -DPICTORN_TESTS=ON -DPICTORN_BENCH=OFF

echo "test.sh: $passed passed, 0 failed"
