# Shared by run.sh and test.sh: Debian packages, configuring once, building.
# Sourced, not run. TESVALUN_BUILD_DIR overrides the build folder and
# TESVALUN_JOBS the number of parallel jobs.

set -euo pipefail

TESVALUN_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${TESVALUN_BUILD_DIR:-$TESVALUN_SRC/build}
JOBS=${TESVALUN_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Clang and its sanitizer runtimes, for the sanitizer and fuzz builds.
CLANG_PACKAGES=(clang libclang-rt-14-dev)

# Everything building, running and testing needs on a bare Debian 12.
TESVALUN_PACKAGES=(
    cmake g++ make ninja-build
    qtbase5-dev qtbase5-dev-tools libx11-dev libqt5sql5-sqlite qttranslations5-l10n
    pkg-config libhunspell-dev hunspell-es hunspell-en-us
    fonts-dejavu-core
    xvfb xauth openbox locales
    cups libcups2-dev printer-driver-cups-pdf poppler-utils
    postgresql libqt5sql5-psql
    binutils-mingw-w64-x86-64
    groff-base man-db
    "${CLANG_PACKAGES[@]}"
    dpkg-dev file lintian desktop-file-utils appstream
)

# export_sanitizer_options [EXTRA_ASAN_OPTIONS]: a report ends the process with
# a status of its own (86 address, 87 undefined behaviour, 88 leak); the leak
# suppressions name only third-party libraries.
export_sanitizer_options() {
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:allocator_may_return_null=0${1:+:$1}"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
    export LSAN_OPTIONS="suppressions=$TESVALUN_SRC/tests/sanitizers/lsan.supp:print_suppressions=0:exitcode=88"
}

say() { printf '==> %s\n' "$*"; }

# Installs those of the given Debian packages that are not installed yet; the
# package lists are only refreshed when something is missing.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}); run as root or install sudo." >&2; return 1; }
        sudo=(sudo)
    fi
    say "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_build DIR [cmake options...]: configures DIR, and again whenever
# the options differ from those it was last configured with; otherwise the
# build re-runs CMake itself when a CMakeLists.txt changes. TESVALUN_WERROR in
# the environment (ON in the test command) turns warnings into errors; unset,
# a folder keeps what it was configured with, so a command run from a test
# does not reconfigure the build under the tests' feet.
configure_build() {
    local dir=$1; shift
    # Line tables are all the debug information backtraces and sanitizer
    # reports use, and cost a third less compiling than full -g.
    local options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@")
    [ -n "${TESVALUN_WERROR:-}" ] && options+=("-DTESVALUN_WERROR=$TESVALUN_WERROR")
    local stamp=$dir/.tesvalun-configure-options wanted had
    wanted=$(printf '%s\n' "${options[@]}")
    had=$(cat "$stamp" 2>/dev/null || true)
    [ -n "${TESVALUN_WERROR:-}" ] || had=$(printf '%s\n' "$had" | grep -v '^-DTESVALUN_WERROR=' || true)
    if [ ! -f "$dir/CMakeCache.txt" ] || [ "$wanted" != "$had" ]; then
        say "Configuring $dir"
        cmake -S "$TESVALUN_SRC" -B "$dir" "${options[@]}"
        printf '%s\n' "${options[@]}" >"$stamp"
    fi
}

# build DIR [targets...]: incremental build.
build() {
    local dir=$1; shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    say "Building $dir ${*:-}"
    cmake --build "$dir" --parallel "$JOBS" "${targets[@]}"
}
