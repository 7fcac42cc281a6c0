#!/bin/sh
# Figures of the browser build, by hand (not a test): each scripted screen's frame cost in the browser's
# build under node against the native Release build on the same frames, the site's download size, and in
# headless Chromium the page load to the first frame and the flip-to-flip intervals over 1000 frames.
# Usage: bench/web_figures.sh [LOADS]   (builds build-perf/ and build-web/ first)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${PLINX_JOBS:-$(nproc)}"
. "$root/scripts/web-env"
install_browser_test_tools "$root"

cmake -S "$root" -B "$root/build-perf" -DCMAKE_BUILD_TYPE=Release -DPLINX_TESTS=OFF >/dev/null
cmake --build "$root/build-perf" --target plinx-frame-cost -j "$jobs" >/dev/null
emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release -DPLINX_TESTS=ON -DPLINX_BENCH=ON >/dev/null
cmake --build "$root/build-web" --target plinx plinx-frame-cost -j "$jobs" >/dev/null

# The builds take turns, three rounds, and each screen keeps its best round: a shared machine's neighbours
# slow one core or the other by up to half for seconds at a time, and a figure taken in such a spell says
# nothing of the code.
native="$(mktemp)"
native_sse2="$(mktemp)"
web="$(mktemp)"
trap 'rm -f "$native" "$native_sse2" "$web"' EXIT
for _ in 1 2 3; do
    "$root/build-perf/bench/plinx-frame-cost" >>"$native"
    "$root/build-perf/bench/plinx-frame-cost" sse2 >>"$native_sse2"
    node "$root/build-web/plinx-frame-cost.js" >>"$web"
done
best_rounds() { awk '$1 != "screen" && (!($1 in best) || $2 < best[$1]) { best[$1] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
                     END { print "screen median_ms"; for (i = 1; i <= n; ++i) print order[i], best[order[i]] }' "$1" >"$1.best"
                 mv "$1.best" "$1"; }
best_rounds "$native"
best_rounds "$native_sse2"
best_rounds "$web"
echo "== frame cost per screen (median of 1000 frames, best of three rounds): the browser's build under node"
echo "   against native, with its best kernels (AVX2 here) and with the SSE2 kernels"
awk 'FILENAME == ARGV[1] { best[$1] = $2; next }
     FILENAME == ARGV[2] { sse2[$1] = $2; next }
     FNR == 1 { printf "%-14s %10s %10s %10s %8s %8s\n", "screen", "native_ms", "sse2_ms", "wasm_ms", "ratio", "to_sse2"; next }
     { printf "%-14s %10.3f %10.3f %10.3f %7.2fx %7.2fx\n", $1, best[$1], sse2[$1], $2, $2 / best[$1], $2 / sse2[$1] }' \
    "$native" "$native_sse2" "$web"

echo "== download size of build-web/site/"
total=0
for file in "$root"/build-web/site/*; do
    size="$(gzip -9 -c "$file" | wc -c)"
    total=$((total + size))
    printf "%-12s %8d bytes, %8d gzipped\n" "$(basename "$file")" "$(wc -c <"$file")" "$size"
done
echo "all files    $total bytes gzipped"

echo "== the page in headless Chromium"
node "$root/tests/web/figures.mjs" "$root/build-web/site" "${1:-11}"
