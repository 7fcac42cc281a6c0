#!/bin/sh
# Figures of the browser build, by hand (not a test): each scripted screen's frame cost in the browser's
# build under node against the native Release build on the same frames, the site's download size, and in
# headless Chromium the page load to the first frame and the flip-to-flip intervals over 1000 frames.
# Usage: bench/web_figures.sh [LOADS]   (builds build-perf/ and build-web/ first)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${PLINX_JOBS:-$(nproc)}"
. "$root/scripts/web-env"

cmake -S "$root" -B "$root/build-perf" -DCMAKE_BUILD_TYPE=Release -DPLINX_TESTS=OFF >/dev/null
cmake --build "$root/build-perf" --target plinx-frame-cost -j "$jobs" >/dev/null
emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release -DPLINX_TESTS=ON -DPLINX_BENCH=ON >/dev/null
cmake --build "$root/build-web" --target plinx plinx-frame-cost -j "$jobs" >/dev/null

native="$(mktemp)"
web="$(mktemp)"
trap 'rm -f "$native" "$web"' EXIT
"$root/build-perf/bench/plinx-frame-cost" >"$native"
node "$root/build-web/plinx-frame-cost.js" >"$web"
echo "== frame cost per screen (median of 1000 frames), browser build under node against native"
awk 'NR == FNR { native[$1] = $2; next }
     FNR == 1 { printf "%-14s %10s %10s %7s\n", "screen", "native_ms", "wasm_ms", "ratio"; next }
     { printf "%-14s %10.3f %10.3f %6.2fx\n", $1, native[$1], $2, $2 / native[$1] }' "$native" "$web"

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
