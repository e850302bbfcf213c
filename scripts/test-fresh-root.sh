#!/usr/bin/env bash
# Proves the README's two set-up commands on a really fresh system: builds a
# minimal Debian 12 root, puts a clean clone of this repository in it, runs
# the run command there (no display: it must start its own, and the window
# must stay up) and then the test command in full, reports the time of each
# and removes the root. Too slow for every run, so not part of the test
# command; run it before a change to the set-up lands.
#
#   bash scripts/test-fresh-root.sh [--keep] [--mirror URL] [--security-mirror URL]
#
# The root has the sources a fresh install has: the release, its updates and
# its security updates. Needs root (chroot, mounts) and the Debian mirrors.
# The clone is of HEAD (commit first). --keep leaves the root in place for a
# look afterwards; the test command's output stays in ROOT.log.
# Exit status: 0 both commands passed, 1 one failed, 2 bad usage.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

mirror=http://deb.debian.org/debian
security=http://deb.debian.org/debian-security
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=1 ;;
    --mirror) mirror=$2; shift ;;
    --security-mirror) security=$2; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test-fresh-root.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
[ "$(id -u)" -eq 0 ] || { echo "test-fresh-root.sh: run as root (it needs chroot and mounts)" >&2; exit 2; }

ensure_packages mmdebstrap git
root=$(mktemp -d /var/tmp/tesvalun-fresh.XXXXXX)
log=$root.log
cleanup() {
    if [ "$keep" -eq 1 ]; then
        say "Kept the root in $root"
    else
        # Mounts live in a namespace of their own (below), so nothing of the
        # host is reachable from here; --one-file-system guards that anyway.
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT

say "Building a minimal Debian 12 root in $root (log: $log)"
start=$SECONDS
mmdebstrap --variant=minbase bookworm "$root" \
    "deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main" \
    >"$log" 2>&1 \
    || { tail -20 "$log" >&2; exit 1; }
bootstrap=$((SECONDS - start))
git clone -q --no-local "$TESVALUN_SRC" "$root/root/tesvalun"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# in_root SCRIPT: runs SCRIPT with bash inside the root, in the clone, with a
# private mount namespace holding /proc, /sys, /dev and a fresh /tmp.
in_root() {
    unshare --mount --propagation private bash -c '
        set -e
        r=$1; shift
        mount -t proc proc "$r/proc"
        mount --rbind /sys "$r/sys"
        mount --rbind /dev "$r/dev"
        mount -t tmpfs tmpfs "$r/dev/shm"
        mount -t tmpfs tmpfs "$r/tmp"
        exec chroot "$r" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            TESVALUN_JOBS="${TESVALUN_JOBS:-}" bash -c "cd /root/tesvalun && $1"' in_root "$root" "$1"
}

# The run command: installs and builds, then starts the window on a display
# of its own. It passes when the window program is still running 15 s
# after it started.
say "Run command: bash scripts/run.sh (no display)"
start=$SECONDS
in_root 'unset DISPLAY WAYLAND_DISPLAY
    # The window program by its executable (a minimal root has no pgrep).
    window() {
        local p
        for p in /proc/[0-9]*; do
            [ "$(readlink "$p/exe" 2>/dev/null)" = /root/tesvalun/build/tesvalun ] && { echo "${p#/proc/}"; return 0; }
        done
        return 1
    }
    bash scripts/run.sh >/tmp/run.log 2>&1 & runner=$!
    until window >/dev/null; do
        kill -0 $runner 2>/dev/null || { cat /tmp/run.log; echo "run.sh stopped" >&2; exit 1; }
        sleep 1
    done
    started=$SECONDS
    sleep 15
    pid=$(window) || { cat /tmp/run.log; echo "the window did not stay up" >&2; exit 1; }
    echo "window up for $((SECONDS - started)) s"
    kill "$pid"; wait $runner || true' && run_status=0 || run_status=$?
run_time=$((SECONDS - start))

say "Test command: bash scripts/test.sh"
start=$SECONDS
test_status=0
in_root 'bash scripts/test.sh' >>"$log" 2>&1 || test_status=$?
test_time=$((SECONDS - start))
[ "$test_status" -eq 0 ] || tail -60 "$log" >&2

result() { [ "$1" -eq 0 ] && echo pass || echo "FAIL ($1)"; }
printf '\n%-34s %8s  %s\n' "step" "seconds" "result"
printf '%-34s %8d  %s\n' "minimal Debian 12 root" "$bootstrap" pass
printf '%-34s %8d  %s\n' "bash scripts/run.sh" "$run_time" "$(result "$run_status")"
printf '%-34s %8d  %s\n' "bash scripts/test.sh" "$test_time" "$(result "$test_status")"
[ "$run_status" -eq 0 ] && [ "$test_status" -eq 0 ]
