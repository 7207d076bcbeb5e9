#!/usr/bin/env bash
# Installs the Python package as pip users do, each way in a scratch folder,
# and runs each install away from the source tree (an import, a drop-in call,
# a scikit-image name, zvnh --version):
#   offline: a venv over Debian's packages, pip install --no-build-isolation
#            (Debian 12 packages no scikit-build-core: the in-tree backend builds);
#   isolated: pip wheel in a fresh venv (scikit-build-core, pybind11 and numpy
#            from the package index), the wheel installed into another venv.
# Usage: scripts/check-pip-install.sh [scratch-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mkdir -p "${1:-$(mktemp -d)}" && cd "${1:-$(mktemp -d)}" && pwd)"
"$root/scripts/install-deps.sh" python3-venv ccache
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The two builds compile the same library sources with the same flags, each in
# a temporary folder at the same depth: with paths taken relative and one
# compiler named for both (scikit-build-core would otherwise take Python's own
# name for it), the second build takes the first's objects from ccache; only
# the module, built against each side's pybind11 and numpy, compiles twice.
export CXX="${CXX:-c++}" CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$scratch/ccache" \
  CCACHE_BASEDIR=/ CCACHE_NOHASHDIR=1
# One Highway target rather than one per instruction set: what is checked is
# the packaging, and each build then takes a fraction of the time. Both
# backends add CMAKE_ARGS to their configure step.
export CMAKE_ARGS="${CMAKE_ARGS:--DCMAKE_CXX_FLAGS=-DHWY_COMPILE_ONLY_STATIC=1}"
unset PYTHONPATH
cd "$scratch"

smoke() {
  local venv="$1"
  "$venv/bin/python" - "$venv" <<'PY'
import pathlib
import sys
import numpy as np
import zvneighborhood
from zvneighborhood import morphology, ndimage
package = pathlib.Path(zvneighborhood.__file__).parent
assert str(package).startswith(sys.argv[1]), package
assert (package / "py.typed").is_file() and (package / "_core.pyi").is_file()
assert ndimage.grey_dilation(np.arange(4), size=2).tolist() == [1, 2, 3, 3]
assert morphology.binary_erosion(np.ones((3, 3), bool), morphology.square(3)).all()
print(f"{sys.argv[1]}: zvneighborhood {zvneighborhood.__version__}, numpy {np.__version__}")
PY
  "$venv/bin/zvnh" --version
}

rm -rf offline builder installed wheels ccache
/usr/bin/python3 -m venv --system-site-packages offline
offline/bin/pip install -q --no-index --no-build-isolation "$root"
smoke "$scratch/offline"

/usr/bin/python3 -m venv builder
builder/bin/pip wheel -q --no-deps -w wheels "$root"
/usr/bin/python3 -m venv installed
installed/bin/pip install -q wheels/zvneighborhood-*.whl
smoke "$scratch/installed"
