#!/bin/bash
# A private JACK server with the dummy backend, for the end-to-end tests and the latency
# benchmark. Usage: jack-test-server.sh start|stop STATE_DIR
# The server name comes from JACK_DEFAULT_SERVER, so it never meets a musician's server.
set -u
action=${1:-}
state=${2:-}
if [[ -z "$action" || -z "$state" || -z "${JACK_DEFAULT_SERVER:-}" ]]; then
    echo "usage: JACK_DEFAULT_SERVER=name $0 start|stop STATE_DIR" >&2
    exit 2
fi
export JACK_NO_START_SERVER=1
pidfile="$state/jackd.pid"
log="$state/jackd.log"

answers() { timeout 5 jack_lsp >/dev/null 2>&1; }

stop_server() {
    [[ -f "$pidfile" ]] || return 0
    local pid
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    rm -f "$pidfile"
}

# Starts jackd with the given scheduling flag; true once jack_lsp answers. A client has four
# seconds, not half of one, to answer the server: on a busy machine the tests' clients, with
# their sanitizers and without real-time priority, are late, and a cycle the server gave up
# on loses the MIDI it carried. A busy machine also starts the server late.
try_start() {
    setsid jackd "$1" -S -t 4000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 </dev/null >>"$log" 2>&1 &
    local pid=$!
    echo "$pid" >"$pidfile"
    for _ in $(seq 300); do
        if ! kill -0 "$pid" 2>/dev/null; then
            rm -f "$pidfile"
            return 1
        fi
        answers && return 0
        sleep 0.1
    done
    stop_server
    return 1
}

case "$action" in
start)
    command -v jackd >/dev/null || { echo "jackd not installed (Debian: jackd2)" >&2; exit 1; }
    mkdir -p "$state"
    stop_server
    : >"$log"
    if try_start -R || try_start --no-realtime; then
        echo "JACK server '$JACK_DEFAULT_SERVER' runs, pid $(cat "$pidfile")"
        exit 0
    fi
    echo "JACK server '$JACK_DEFAULT_SERVER' did not start; log:" >&2
    cat "$log" >&2
    exit 1
    ;;
stop)
    stop_server
    ;;
*)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
