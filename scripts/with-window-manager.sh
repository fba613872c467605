#!/bin/bash
# Runs a command on a private virtual X screen under a light window manager, as a user's
# desktop runs the program: the manager stacks, decorates and focuses the windows.
# Usage: with-window-manager.sh COMMAND [ARGS...]
# ZELVO_SCREEN_SIZE (default 1280x1024) sets the virtual screen's size, e.g. 1024x768.
set -u
if [[ $# -eq 0 ]]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done
state=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$state"
}
trap stop EXIT

# Xvfb picks a free display itself and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 "${ZELVO_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$state/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -s "$state/display" ]]; then
    echo "$0: Xvfb did not start" >&2
    cat "$state/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$state/display")"

# The manager is up once it names its check window on the root window.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# On a busy machine the manager's first connection is now and then refused although the
# screen takes others: a manager that ended at once is started again, three times at most.
for _ in 1 2 3; do
    HOME="$state" openbox --sm-disable >"$state/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        wm_up && break
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    wm_up && break
    kill -0 "$wm_pid" 2>/dev/null && break
    wait "$wm_pid" 2>/dev/null
    wm_pid=
done
if ! wm_up; then
    echo "$0: openbox did not start" >&2
    cat "$state/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
# Qt's X11 platform talks to the session bus, whose library keeps a buffer to the end.
supp="$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp"
if [[ -f "$supp" && "${LSAN_OPTIONS:-}" != *suppressions=* ]]; then
    export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
export ZELVO_WINDOW_MANAGER=openbox
"$@"
