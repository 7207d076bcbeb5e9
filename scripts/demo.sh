#!/usr/bin/env bash
# The main job on real images: builds the Python package and its tool zvnh,
# segments scikit-image's coins photograph (threshold, fill holes, open,
# label, colour), does the same on a 3-D stack made from it, reconstructs the
# photograph's bright domes, and times the same operations beside scipy and
# scikit-image. The images land in one folder, printed at the end (the first
# argument, by default build/demo-output).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ZVNEIGHBORHOOD_DEMO_BUILD names a configured build to use as it is (CI
# reuses its test build); otherwise the demo has a Release build of its own.
build="${ZVNEIGHBORHOOD_DEMO_BUILD:-$root/build/demo}"
build="$(mkdir -p "$build" && cd "$build" && pwd)"
out="$(mkdir -p "${1:-$root/build/demo-output}" && cd "${1:-$root/build/demo-output}" && pwd)"

"$root/scripts/install-deps.sh"
if [ -z "${ZVNEIGHBORHOOD_DEMO_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
    -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF >/dev/null
fi
cmake --build "$build" --target zvneighborhood_python >/dev/null
zvnh="$build/python/zvnh"
export PYTHONPATH="$build/python"

/usr/bin/python3 "$root/scripts/demo_data.py" "$out"
cd "$out"
echo "== coins (303 x 384): threshold at 115, fill holes, open with disk:4, label"
"$zvnh" info coins.png
"$zvnh" fill-holes coins.png coins-filled.png --threshold 115 --preview coins-filled-preview.png
"$zvnh" open coins-filled.png coins-opened.png -f disk:4
"$zvnh" label coins-opened.png coins-labels.png -f conn:8 --preview coins-labels-preview.png
echo "== coins: the photograph less 40, reconstructed by dilation under it"
"$zvnh" reconstruct coins-seed.png coins.png coins-reconstructed.png -f conn:8 \
  --preview coins-reconstructed-preview.png
echo "== relief.tif (48 x 303 x 384): median with ball:1, fill holes, open with ball:2, label"
"$zvnh" info relief.tif
"$zvnh" median relief.tif relief-median.tif -f ball:1 --threads 0
"$zvnh" fill-holes relief-median.tif relief-filled.tif --threshold 115 -f conn:6
"$zvnh" open relief-filled.tif relief-opened.tif -f ball:2 --threads 0
"$zvnh" label relief-opened.tif relief-labels.tif -f conn:26 --preview relief-labels-preview.png
echo "== segment coins and a 3-D nuclei volume end to end (smooth, Otsu, open, fill holes, small"
echo "   objects, distance, peaks, watershed, table)"
/usr/bin/python3 "$root/scripts/demo_segment.py" "$out" --write-nuclei
"$zvnh" segment coins.png coins-segmented.png --table coins-objects.csv --sigma 2 --min-size 100 \
  --min-distance 10 --preview coins-segmented-preview.png
"$zvnh" segment nuclei.tif nuclei-labels.tif --table nuclei-objects.csv --min-size 30 \
  --min-distance 4 --threads 0 --preview nuclei-labels-preview.png
echo "== the segmentation step by step, ours beside scipy and scikit-image"
/usr/bin/python3 "$root/scripts/demo_segment.py" "$out"
echo "== the same operations, best of 3 runs in ms"
/usr/bin/python3 "$root/scripts/demo_compare.py" "$out"
echo "images in $out"
