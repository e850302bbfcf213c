#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and Undefined-
# BehaviorSanitizer) and runs them.
#
#   scripts/fuzz.sh --smoke [TARGET...]
#       a short run of each target with a fixed number of executions; fails
#       on any crash, leak, sanitizer report, timeout or excess memory
#   scripts/fuzz.sh --campaign [--time SECONDS] [--forks N] [TARGET...]
#       all targets at once, one process each (or N forked workers each,
#       libFuzzer's -fork), for SECONDS (1800 by default); a target that
#       stops on a finding starts again for the time left; prints executions,
#       executions a second and coverage per target and in all, replays
#       each finding, and fails on any
#   scripts/fuzz.sh [--time SECONDS] [TARGET...]
#       one target after the other, 600 s each by default
#
# The targets are those of fuzz/targets.txt, with their smoke runs and
# dictionaries. A target of that list that the build does not define is
# reported and left out; naming one that is not built is an error.
# The build folder is build-fuzz/ beside build/ ($TESVALUN_FUZZ_BUILD to
# change it). Long runs keep growing BUILD/fuzz-corpus/TARGET/ from the
# seeds in fuzz/corpus/TARGET/ and use fuzz/dict/*.dict; findings go to
# BUILD/fuzz-artifacts/TARGET/. Replay one with
#   BUILD/fuzz/TARGET BUILD/fuzz-artifacts/TARGET/crash-...
# Exit status: 0 no finding, 1 a finding or a failed run, 2 bad usage.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ALL_TARGETS=()
declare -A SMOKE_RUNS DICTIONARY
while read -r name _ runs dict; do
    case "$name" in fuzz_*) ;; *) continue ;; esac
    ALL_TARGETS+=("$name")
    SMOKE_RUNS[$name]=$runs
    DICTIONARY[$name]=$dict
done <"$TESVALUN_SRC/fuzz/targets.txt"

dir=${TESVALUN_FUZZ_BUILD:-$BUILD_DIR-fuzz}
mode=long
seconds=
forks=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) mode=smoke ;;
    --campaign) mode=campaign ;;
    --time) seconds=$2; shift ;;
    --time=*) seconds=${1#--time=} ;;
    --forks) forks=$2; shift ;;
    --forks=*) forks=${1#--forks=} ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
    esac
    shift
done
case "$mode" in
campaign) seconds=${seconds:-1800} ;;
*) seconds=${seconds:-600} ;;
esac
named=${#targets[@]}
[ "$named" -gt 0 ] || targets=("${ALL_TARGETS[@]}")

smoke_runs() { echo "${SMOKE_RUNS[$1]:-100}"; }

# The dictionary of the format a target reads, if there is one.
dictionary() {
    local name=${DICTIONARY[$1]:--}
    [ "$name" != - ] && [ -f "$TESVALUN_SRC/fuzz/dict/$name.dict" ] && echo "$TESVALUN_SRC/fuzz/dict/$name.dict"
    return 0
}

ensure_packages "${CLANG_PACKAGES[@]}"

# Fuzzing runs with a smaller quarantine than the test suite: freed memory is
# still poisoned for 64 MiB of later allocations, and nine processes at once
# stay within a few gigabytes.
export_sanitizer_options quarantine_size_mb=64
export QT_QPA_PLATFORM=offscreen

start=$SECONDS
configure_build "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTESVALUN_FUZZ=ON -DBUILD_TESTING=OFF
build "$dir" fuzz_targets
say "Fuzz build: $((SECONDS - start)) s"

runnable=()
status=0
for target in "${targets[@]}"; do
    if [ -x "$dir/fuzz/$target" ]; then
        runnable+=("$target")
    elif [ "$named" -gt 0 ]; then
        echo "fuzz.sh: $target is not built in $dir" >&2
        status=2
    else
        say "$target: not built in this tree, left out"
    fi
done
[ "$status" -eq 0 ] || exit "$status"

# run TARGET LOG ARGS...: one libFuzzer run; every path given is absolute,
# since the targets change their working folder.
run() {
    local target=$1 log=$2; shift 2
    local seeds="$TESVALUN_SRC/fuzz/corpus/$target" artifacts="$dir/fuzz-artifacts/$target"
    local dict extra=()
    mkdir -p "$artifacts"
    dict=$(dictionary "$target")
    [ -n "$dict" ] && extra+=(-dict="$dict")
    # The committed seeds come last: new inputs go to the first folder.
    [ -d "$seeds" ] && set -- "$@" "$seeds"
    "$dir/fuzz/$target" "$@" "${extra[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1
}

# Figures of a finished run from its log.
executions() { sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1; }
coverage() { grep -o 'cov: [0-9]* ft: [0-9]*' "$1" | tail -n 1; }

# Findings libFuzzer saved since the marker file was made.
findings() {
    find "$dir/fuzz-artifacts/$1" -newer "$2" -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) ! -name '*.replay' 2>/dev/null
}

# campaign_target TARGET END: fuzzes TARGET until SECONDS reaches END. A run
# that stops early on a finding is started again for the time left (at most
# a few times, so one easy crash cannot take the whole campaign), so every
# finding of the campaign is collected. Writes "executions coverage" to
# BUILD/fuzz-artifacts/TARGET/campaign.summary.
campaign_target() {
    local target=$1 end=$2 corpus="$dir/fuzz-corpus/$target" execs=0 part=0 left n log limit
    local artifacts="$dir/fuzz-artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    rm -f "$artifacts"/campaign-*.log
    while left=$((end - SECONDS)); [ "$left" -gt 5 ] && [ "$part" -lt 5 ]; do
        part=$((part + 1))
        log="$artifacts/campaign-$part.log"
        limit=(-max_total_time="$left")
        [ "$forks" -gt 1 ] && limit+=(-fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
        run "$target" "$log" "${limit[@]}" "$corpus" || true
        n=$(executions "$log")
        # In fork mode the parent prints no totals; its last status line has them.
        [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
        execs=$((execs + ${n:-0}))
    done
    echo "$execs $(coverage "$log")" >"$artifacts/campaign.summary"
}

if [ "$mode" = campaign ]; then
    stamp="$dir/fuzz-artifacts/campaign-started"
    mkdir -p "$dir/fuzz-artifacts"
    : >"$stamp"
    say "Campaign: ${#runnable[@]} targets for $seconds s, $forks process(es) each"
    t0=$SECONDS
    pids=()
    for target in "${runnable[@]}"; do
        rm -f "$dir/fuzz-artifacts/$target/campaign.summary"
        campaign_target "$target" $((t0 + seconds)) &
        pids+=($!)
    done
    wait "${pids[@]}" || true
    elapsed=$((SECONDS - t0))
    total=0
    printf '%-24s %-7s %12s %9s %s\n' target result executions "exec/s" coverage
    for target in "${runnable[@]}"; do
        summary=$(cat "$dir/fuzz-artifacts/$target/campaign.summary" 2>/dev/null || echo 0)
        execs=${summary%% *}
        found=$(findings "$target" "$stamp")
        result=ok
        [ -n "$found" ] && result=FOUND
        [ "$execs" -gt 0 ] || result=FAILED
        total=$((total + execs))
        printf '%-24s %-7s %12d %9d %s\n' "$target" "$result" "$execs" $((execs / (elapsed > 0 ? elapsed : 1))) \
            "${summary#* }"
        if [ "$result" != ok ]; then
            status=1
            for f in $found; do
                # A finding that does not come back when replayed is still
                # reported, marked as such (a sanitizer's own failure, say).
                if "$dir/fuzz/$target" -timeout=10 -rss_limit_mb=2048 "$f" >"$f.replay" 2>&1; then
                    echo "    finding (does not reproduce): $f"
                else
                    echo "    finding: $f"
                    grep -m 3 -E 'ERROR|check failed|SUMMARY' "$f.replay" | sed 's/^/        /'
                fi
            done
        fi
    done
    say "Campaign: $total executions in all in $elapsed s, $((total / (elapsed > 0 ? elapsed : 1))) a second"
    exit "$status"
fi

for target in "${runnable[@]}"; do
    artifacts="$dir/fuzz-artifacts/$target"
    mkdir -p "$artifacts"
    if [ "$mode" = smoke ]; then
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
    if run "$target" "$log" "${limit[@]}" "$corpus"; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log" >&2
    fi
    say "$target: $result, $(executions "$log" || true) executions in $((SECONDS - t0)) s, $(coverage "$log") (log: $log)"
    [ "$mode" = smoke ] && rm -rf "$corpus"
done
exit "$status"
