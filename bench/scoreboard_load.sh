#!/bin/bash
# The world board's load figures on loopback: verified submissions of 5-minute games per second and their
# latency (plinx-scoreboard-load), then board reads per second and their p50/p99 at 200 connections
# (Debian's wrk), on SQLite and on PostgreSQL, with one server and with two, and the servers' peak memory
# (the server and its verifier processes). Bounded: PLINX_LOAD_GAMES games (200) and 10 s of reads per case.
#
#   bench/scoreboard_load.sh [BUILD_FOLDER]     (a build with the tests: build/ by default)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/src/scoreboard/plinx-scoreboard"
load="$build/tests/scoreboard/plinx-scoreboard-load"
postgres="$root/tests/scoreboard/throwaway-postgres"
games="${PLINX_LOAD_GAMES:-200}"
read_seconds="${PLINX_LOAD_READ_SECONDS:-10}"

scratch="$(mktemp -d)"
pids=""
pg_folder=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    [ -z "$pg_folder" ] || [ ! -d "$pg_folder" ] || "$postgres" remove "$pg_folder" || true
    rm -rf "$scratch"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Peak resident memory (kB) of a server and its verifier processes together.
peak_memory_kb() {
    local total=0 pid
    for pid in "$1" $(pgrep -P "$1" || true); do
        total=$((total + $(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")))
    done
    echo "$total"
}

start_server() {
    local port="$1" database="$2"
    "$program" --port "$port" --data-folder "$scratch/data" --database "$database" --verifiers 2 \
        --tickets-per-minute 1000000 --runs-per-minute 1000000 --connection-threads 256 2>>"$scratch/server.log" &
    pids="$pids $!"
    for _ in $(seq 100); do
        curl -sf "http://127.0.0.1:$port/api/v1/health" >/dev/null && return 0
        sleep 0.1
    done
    echo "the server on $port did not start" >&2
    exit 1
}

# wrk's requests per second and latency percentiles, from its --latency report.
read_figures() {
    awk '/Requests\/sec/ {rate=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} /Non-2xx/ {bad=$5}
         END {printf "%s/s p50 %s p99 %s%s", rate, p50, p99, bad ? " non-2xx " bad : ""}' "$1"
}

run_case() {
    local engine="$1" servers="$2" database ports="" port
    rm -rf "$scratch/data"
    mkdir -p "$scratch/data"
    if [ "$engine" = postgresql ]; then
        pg_folder="$(mktemp -d)"  # its own, so the unprivileged server user can reach it
        database="$("$postgres" start "$pg_folder")"
    else
        database="$scratch/data/board.sqlite"
    fi
    pids=""
    for _ in $(seq "$servers"); do
        port="$(free_port)"
        start_server "$port" "$database"
        ports="$ports $port"
    done
    local port_options=""
    for port in $ports; do port_options="$port_options --port $port"; done

    echo "== $engine, $servers server(s)"
    echo "   -- at 20 runs a second, as players would send them"
    "$load" $port_options --games "$((games / 3))" --minutes 5 --senders 16 --seconds 300 --rate 20 2>&1 | sed 's/^/   /'
    echo "   -- as fast as the servers answer (16 senders)"
    "$load" $port_options --games "$games" --minutes 5 --senders 16 --seconds 300 2>&1 | sed 's/^/   /'
    # 200 connections in all, shared between the servers.
    local connections=$((200 / servers)) n=0 readers=""
    for port in $ports; do
        n=$((n + 1))
        wrk -t1 -c"$connections" -d"${read_seconds}s" --latency "http://127.0.0.1:$port/api/v1/boards/all-time" \
            >"$scratch/wrk$n" 2>&1 &
        readers="$readers $!"
    done
    wait $readers
    n=0
    for port in $ports; do
        n=$((n + 1))
        echo "   reads on :$port ($connections connections): $(read_figures "$scratch/wrk$n")"
    done
    for pid in $pids; do
        echo "   peak memory of server $pid and its verifiers: $(( $(peak_memory_kb "$pid") / 1024 )) MB"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
    pids=""
    if [ "$engine" = postgresql ]; then
        "$postgres" remove "$pg_folder"
        pg_folder=""
    fi
}

echo "plinx-scoreboard under load on $(nproc) processors, $games games per case, ${read_seconds} s of reads"
for engine in ${PLINX_LOAD_ENGINES:-sqlite postgresql}; do
    for servers in 1 2; do
        run_case "$engine" "$servers"
    done
done
