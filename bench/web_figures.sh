#!/bin/sh
# Figures of the browser build, by hand (not a test): each scripted screen's frame cost in the browser's
# build under node against the native Release build on the same frames, the site's download size, and in
# headless Chromium and Firefox the page load to the first frame, the intro's flip intervals while it
# decodes and the flip-to-flip intervals over 1000 frames.
# Usage: bench/web_figures.sh [LOADS]   (builds build-perf/ and build-web/ first)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${PLINX_JOBS:-$(nproc)}"
. "$root/scripts/web-env"
install_browser_test_tools "$root"

cmake -S "$root" -B "$root/build-perf" -DCMAKE_BUILD_TYPE=Release -DPLINX_TESTS=OFF >/dev/null
cmake --build "$root/build-perf" --target plinx-frame-cost -j "$jobs" >/dev/null
configure_web_build "$root"
cmake --build "$root/build-web" --target plinx plinx-frame-cost -j "$jobs" >/dev/null

# A shared machine's neighbours slow one core or the other by up to half for many seconds at a time, so
# the three builds time each screen one after the other on the same core, in three rounds: a screen's
# ratios come from one round each (their median is shown), its times from its quickest round.
timings="$(mktemp)"
trap 'rm -f "$timings"' EXIT
frame_cost() { $pin "$@" | awk -v screen="$screen" '$1 == screen { print $2 }'; }
for round in 1 2 3; do
    for screen in start_up $("$root/build-perf/bench/plinx-frame-cost" list); do
        # Every run times start-up first (the title's run is the shortest); there node compiles the wasm
        # on its other threads, which a single core would starve.
        run="$screen"; pin="taskset -c 0"
        [ "$screen" = start_up ] && { run=title; pin=""; }
        echo "$round $screen $(frame_cost "$root/build-perf/bench/plinx-frame-cost" "$run")" \
             "$(frame_cost "$root/build-perf/bench/plinx-frame-cost" sse2 "$run")" \
             "$(frame_cost node "$root/build-web/plinx-frame-cost.js" "$run")" >>"$timings"
    done
done
echo "== frame cost per screen (median of 1000 frames; quickest of three rounds, median ratio): the browser's"
echo "   build under node against native, with its best kernels (AVX2 here) and with the SSE2 kernels"
awk '{ key = $2; if (!(key in rounds)) order[++n] = key
       k = ++rounds[key]; ratio[key, k] = $5 / $3; toSse2[key, k] = $5 / $4
       if (k == 1 || $3 < native[key]) { native[key] = $3; sse2[key] = $4; web[key] = $5 } }
     function median(table, key,    a, b, c) {
         a = table[key, 1]; b = table[key, 2]; c = table[key, 3]
         return a < b ? (b < c ? b : (a < c ? c : a)) : (a < c ? a : (b < c ? c : b)) }
     END { printf "%-14s %10s %10s %10s %8s %8s\n", "screen", "native_ms", "sse2_ms", "wasm_ms", "ratio", "to_sse2"
           for (i = 1; i <= n; ++i) { key = order[i]
               printf "%-14s %10.3f %10.3f %10.3f %7.2fx %7.2fx\n", key, native[key], sse2[key], web[key],
                      median(ratio, key), median(toSse2, key) } }' "$timings"

echo "== download size of build-web/site/"
total=0
for file in $(cd "$root/build-web/site" && find . -type f | sort); do
    size="$(gzip -9 -c "$root/build-web/site/$file" | wc -c)"
    total=$((total + size))
    printf "%-26s %8d bytes, %8d gzipped\n" "${file#./}" "$(wc -c <"$root/build-web/site/$file")" "$size"
done
echo "all files    $total bytes gzipped"

for engine in chromium firefox; do
    echo "== the page in headless $engine"
    node "$root/tests/web/figures.mjs" "$root/build-web/site" "${1:-11}" "$engine"
done
