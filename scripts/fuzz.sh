#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and Undefined-
# BehaviorSanitizer) and runs them.
#
#   scripts/fuzz.sh --smoke [TARGET...]
#       a short run of each target with a fixed number of executions; fails
#       on any crash, leak, sanitizer report, timeout or excess memory
#   scripts/fuzz.sh [--time SECONDS] [TARGET...]
#       a long run (600 s a target by default) that keeps growing a corpus in
#       the build folder
#
# Targets: fuzz_project fuzz_configuration fuzz_language fuzz_render fuzz_csv.
# The build folder is build-fuzz/ beside build/ ($TESVALUN_FUZZ_BUILD to
# change it). Findings go to BUILD/fuzz-artifacts/TARGET/; replay one with
#   BUILD/fuzz/TARGET BUILD/fuzz-artifacts/TARGET/crash-...

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

dir=${TESVALUN_FUZZ_BUILD:-$BUILD_DIR-fuzz}
smoke=0
seconds=600
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1 ;;
    --time) seconds=$2; shift ;;
    --time=*) seconds=${1#--time=} ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
    esac
    shift
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_project fuzz_configuration fuzz_language fuzz_render fuzz_csv)

# Executions of a smoke run: a few seconds each on a 2-core machine.
smoke_runs() {
    case "$1" in
    fuzz_project) echo 200 ;;
    fuzz_configuration) echo 400 ;;
    fuzz_language) echo 300 ;;
    fuzz_render) echo 50 ;;
    fuzz_csv) echo 20000 ;;
    *) echo 100 ;;
    esac
}

ensure_packages clang libclang-rt-14-dev

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=0:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
export LSAN_OPTIONS="suppressions=$TESVALUN_SRC/tests/sanitizers/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

start=$SECONDS
configure_build "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTESVALUN_FUZZ=ON -DBUILD_TESTING=OFF
build "$dir" "${targets[@]}"
say "Fuzz build: $((SECONDS - start)) s"

status=0
for target in "${targets[@]}"; do
    seeds="$TESVALUN_SRC/fuzz/corpus/$target"
    artifacts="$dir/fuzz-artifacts/$target"
    mkdir -p "$artifacts"
    if [ "$smoke" -eq 1 ]; then
        # New inputs go to a scratch folder; the seed corpus stays as it is.
        # A fixed seed makes every smoke run try the same inputs.
        corpus=$(mktemp -d)
        limit=(-runs="$(smoke_runs "$target")" -seed=1)
    else
        corpus="$dir/fuzz-corpus/$target"
        mkdir -p "$corpus"
        limit=(-max_total_time="$seconds")
    fi
    log="$artifacts/last-run.log"
    t0=$SECONDS
    # The targets change their working folder: every path given is absolute.
    if "$dir/fuzz/$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log" >&2
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    say "$target: $result, ${execs:-?} executions in $((SECONDS - t0)) s (log: $log)"
    [ "$smoke" -eq 1 ] && rm -rf "$corpus"
done
exit "$status"
