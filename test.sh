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

run_suite() {
    local dir="$1"; shift
    echo "=== building $dir"
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j2
    echo "=== unit tests ($dir)"
    (cd "$dir" && ctest -L unit --output-on-failure -j2)
    echo "=== GUI tests ($dir)"
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L gui --output-on-failure)
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTORN_TESTS=ON -DPICTORN_BENCH=ON
# GTK and fontconfig keep allocations until exit, so leak checking is off
# only for the GUI tests (see the ASAN_OPTIONS set by their ctest entries).
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DPICTORN_SANITIZE=ON -DPICTORN_TESTS=ON -DPICTORN_BENCH=OFF

echo "test.sh: all suites passed"
