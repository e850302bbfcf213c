#!/usr/bin/env bash
# Builds everything and runs the test suite; exits non-zero on any failure.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Every build of the project's own code here fails on a warning.
export TESVALUN_WERROR=ON

start=$SECONDS
ensure_packages "${TESVALUN_PACKAGES[@]}"
configure_build "$BUILD_DIR"
build "$BUILD_DIR"

say "Running the tests in $BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"

# ---- Further checks ------------------------------------------------------
# Each further check is one block here, in its own build folder
# ("$BUILD_DIR-NAME"), using configure_build and build from lib.sh; the
# script stops at the first failure.

# The Debian package: a release build of the programs alone, packaged and
# checked as a user gets it (scripts/test-package.sh: dpkg-deb, lintian, the
# desktop validators, the unpacked batch command, launcher and window under
# Xvfb, a real install and removal).
"$TESVALUN_SRC/scripts/package.sh" "$BUILD_DIR-release"
"$TESVALUN_SRC/scripts/test-package.sh" "$BUILD_DIR-release"/tesvalun_*.deb "$BUILD_DIR-release" "$BUILD_DIR"

# Sanitizers and fuzzing: the whole suite again under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer, then a short bounded run of
# each fuzz target (scripts/fuzz.sh without --smoke fuzzes for long).
"$TESVALUN_SRC/scripts/test-sanitizers.sh" "$BUILD_DIR-asan"
TESVALUN_FUZZ_BUILD="$BUILD_DIR-fuzz" "$TESVALUN_SRC/scripts/fuzz.sh" --smoke
# ---- End of further checks -----------------------------------------------

say "All checks passed in $((SECONDS - start)) s"
