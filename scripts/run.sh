#!/usr/bin/env bash
# Builds the program and the batch command, and starts the program in a
# prepared working folder (build/run).
# Arguments are passed on to the program. With no display it runs under Xvfb.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages "${TESVALUN_PACKAGES[@]}"
configure_build "$BUILD_DIR"
build "$BUILD_DIR" tesvalun tesvalun-batch tesvalun_run_folder

# Every file of the program is found through its current folder.
cd "$BUILD_DIR/run"
program=$BUILD_DIR/tesvalun
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    say "Starting $program in $PWD"
    exec "$program" "$@"
fi
say "No display found: starting the program on a virtual X display (Xvfb) with a window manager, in $PWD"
# The window manager makes the maximised state real; it ends with the display.
exec xvfb-run -a -s "-screen 0 1600x900x24" \
    bash -c 'openbox --sm-disable >/dev/null 2>&1 & exec "$0" "$@"' "$program" "$@"
