#!/usr/bin/env bash
# Builds the Python package's site with Sphinx (Debian's python3-sphinx and
# python3-myst-parser), warnings as errors: the README as the guide, the API
# of every public module from its docstrings, and a gallery of the demo's
# pictures. Usage: scripts/docs.sh [build-dir] [demo-output]
# (defaults build/test and build/demo-output; the demo runs when its
# pictures are missing). The site lands in BUILD/docs-python/html.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
demo="${2:-$root/build/demo-output}"

"$root/scripts/install-deps.sh" python3-sphinx python3-myst-parser
cmake --build "$build" --target zvneighborhood_python >/dev/null
pictures=(coins-filled-preview.png coins-labels-preview.png coins-reconstructed-preview.png
          relief-labels-preview.png)
for picture in "${pictures[@]}"; do
  if [ ! -f "$demo/$picture" ]; then
    ZVNEIGHBORHOOD_DEMO_BUILD="$build" "$root/scripts/demo.sh" "$demo" >/dev/null
    break
  fi
done

source_dir="$build/docs-python/source"
rm -rf "$source_dir" && mkdir -p "$source_dir/gallery" "$source_dir/docs"
cp "$root"/docs/sphinx/* "$source_dir/"
cp "$root/README.md" "$source_dir/guide.md"
# The benchmarks and architecture pages, which the README links to, stand
# outside the contents.
for page in benchmarks architecture; do
  { printf -- '---\norphan: true\n---\n'; cat "$root/docs/$page.md"; } >"$source_dir/docs/$page.md"
done
cp "$root/docs/benchmarks.png" "$source_dir/docs/"
for picture in "${pictures[@]}"; do cp "$demo/$picture" "$source_dir/gallery/"; done
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m sphinx -W --keep-going -q \
  -b html "$source_dir" "$build/docs-python/html"
echo "site in $build/docs-python/html/index.html"
