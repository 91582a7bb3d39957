# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Only what is missing is installed, so a machine that has everything does not
# need the network.

# Builds and test runs use every core this process may run on (nproc honours
# the CPU affinity, so `taskset -c 0,1 ./test.sh` uses two).
PICTORN_JOBS="${PICTORN_JOBS:-$(nproc)}"

PICTORN_BUILD_PACKAGES="cmake g++ make libwxgtk3.2-dev libgtk-3-dev zlib1g-dev libjpeg-dev pkg-config zip"
PICTORN_TEST_PACKAGES="libxtst-dev libgtest-dev libbenchmark-dev xvfb xauth ffmpeg imagemagick desktop-file-utils dpkg-dev"

pictorn_install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "These packages are missing and I am not root: ${missing[*]}" >&2
            return 1
        fi
    fi
    # Other builds on the same machine may be running apt: wait for its lock.
    local apt=(apt-get -o DPkg::Lock::Timeout=900)
    $sudo "${apt[@]}" update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
