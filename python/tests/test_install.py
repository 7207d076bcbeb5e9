"""The install command puts a package that works on its own: imported from
the scratch site directory by a fresh interpreter, away from the build tree."""

import os
import subprocess
import sys

import numpy as np
import pytest

BUILD_DIR = os.environ.get("ZVNEIGHBORHOOD_BUILD_DIR")


@pytest.mark.skipif(BUILD_DIR is None, reason="needs the build tree (run through ctest)")
def test_installed_package_imports_and_runs(tmp_path):
    cmake = os.environ.get("ZVNEIGHBORHOOD_CMAKE", "cmake")
    subprocess.run([cmake, "--install", BUILD_DIR, "--component", "python", "--prefix",
                    str(tmp_path)], check=True, capture_output=True)
    site = tmp_path / "lib" / "python3" / "dist-packages"
    script = ("import numpy as np, zvneighborhood as z\n"
              "print(z.__file__)\n"
              "print(z.ndimage.grey_dilation(np.arange(4), size=2).tolist())\n")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(site)
    result = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=environment,
                            capture_output=True, text=True, check=True)
    location, values = result.stdout.splitlines()
    assert location.startswith(str(site))
    assert values == "[1, 2, 3, 3]"

    # The installed zvnh finds the package beside it without PYTHONPATH.
    np.save(tmp_path / "image.npy", np.arange(6).reshape(2, 3))
    del environment["PYTHONPATH"]
    tool = subprocess.run([str(tmp_path / "bin" / "zvnh"), "info", "image.npy"], cwd=tmp_path,
                          env=environment, capture_output=True, text=True)
    assert tool.returncode == 0, tool.stderr
    assert tool.stdout == "image.npy: 2 x 3, int64, min 0, max 5, mean 2.5, nonzero 5\n"
