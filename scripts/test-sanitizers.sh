#!/usr/bin/env bash
# Builds the core library and the whole test suite with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer in a build folder of its own
# and runs the suite there. Any sanitizer report fails the run.
#
#   scripts/test-sanitizers.sh [BUILD_FOLDER]
#
# BUILD_FOLDER defaults to build-asan/ beside build/. TESVALUN_JOBS sets the
# parallelism; TESVALUN_ASAN_EXCLUDE is a ctest regular expression of tests
# to leave out (none by default).

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

dir=${1:-$BUILD_DIR-asan}
exclude=${TESVALUN_ASAN_EXCLUDE:-}

export_sanitizer_options detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1

start=$SECONDS
configure_build "$dir" -DTESVALUN_SANITIZE=ON
build "$dir"
built=$SECONDS

say "Running the tests in $dir under the sanitizers"
args=(--test-dir "$dir" --output-on-failure --parallel "$JOBS")
[ -n "$exclude" ] && args+=(-E "$exclude")
status=0
ctest "${args[@]}" || status=$?

say "Sanitizer build: $((built - start)) s, sanitizer test run: $((SECONDS - built)) s"
[ "$status" -eq 0 ] || echo "The sanitizer run FAILED" >&2
exit "$status"
