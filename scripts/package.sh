#!/usr/bin/env bash
# Builds the Debian package from a release build:
#   bash scripts/package.sh [RELEASE_BUILD_DIR]    (default build-release/)
# and leaves tesvalun_<version>_<arch>.deb in that folder. The release build
# has the programs only, no tests, and Debian's hardening and reproducibility
# flags (dpkg-buildflags).

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

release=${1:-${TESVALUN_RELEASE_DIR:-$TESVALUN_SRC/build-release}}
ensure_packages "${TESVALUN_PACKAGES[@]}"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Build paths are mapped away (dpkg-buildflags maps the current folder), so
# the binaries do not name the source or build tree.
mkdir -p "$release"
release=$(cd "$release" && pwd)
cxxflags="$(cd "$TESVALUN_SRC" && dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
# No compiler version notes in the binaries (what dh_strip removes).
cxxflags+=" -ffile-prefix-map=$release=. -fno-ident"
ldflags=$(dpkg-buildflags --get LDFLAGS)
configure_build "$release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
build "$release"
# The screenshot the metadata points to, for publishing beside the package.
build "$release" tesvalun_screenshot

say "Packaging in $release"
rm -f "$release"/tesvalun_*.deb
(cd "$release" && cpack -G DEB >cpack.log 2>&1) || { cat "$release/cpack.log" >&2; exit 1; }
deb=$(ls "$release"/tesvalun_*.deb)
say "Package: $deb"
