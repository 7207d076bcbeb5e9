#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Extra package names may be given as arguments.
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev pkg-config
          python3-dev python3-numpy pybind11-dev python3-pytest python3-pytest-xdist python3-scipy python3-hypothesis
          python3-skimage python3-matplotlib python3-pil python3-tifffile python3-tqdm
          python3-dask python3-distributed python3-zarr "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "missing packages: ${missing[*]} (install them as root)" >&2; exit 1; }
  sudo=sudo
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
