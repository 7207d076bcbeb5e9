"""The peers' own test files of the functions we replace, as Debian installs
them, with ours swapped in: scipy's through swap_in_ours.py, scikit-image's
region growing through peer_swap_plugin.py; every test passes."""

import os
import pathlib
import subprocess
import sys

import pytest
import scipy.ndimage

SCIPY_TESTS = pathlib.Path(scipy.ndimage.__file__).parent / "tests"
FILES = ["test_morphology.py", "test_filters.py", "test_measurements.py", "test_datatypes.py"]

PEER_TESTS = "/usr/lib/python3/dist-packages/skimage"
SUITES = ["segmentation/tests/test_watershed.py", "morphology/tests/test_extrema.py",
          "morphology/tests/test_flood_fill.py", "feature/tests/test_peak.py", "morphology/tests/test_misc.py"]
# The deprecated keyword selem is not taken by these functions (README: where
# the drop-ins differ).
DESELECTED = "not selem_kwarg_deprecation"


def test_scipys_own_tests_pass_with_ours_swapped_in(tmp_path):
    here = pathlib.Path(__file__).parent
    environment = dict(os.environ,
                       PYTHONPATH=os.pathsep.join([str(here), os.environ.get("PYTHONPATH", "")]))
    run = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "swap_in_ours",
         *[str(SCIPY_TESTS / name) for name in FILES]],
        cwd=tmp_path, env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-2000:]


@pytest.mark.parametrize("suite", SUITES)
def test_scikit_image_region_growing_suite_passes_with_ours_swapped_in(suite):
    path = os.path.join(PEER_TESTS, suite)
    if not os.path.exists(path):
        pytest.skip(f"{path} is not installed")
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        os.path.abspath(entry) for entry in
        [os.path.dirname(__file__)] + sys.path if entry)
    completed = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p",
         "peer_swap_plugin", "-k", DESELECTED, path],
        env=environment, capture_output=True, text=True, cwd=os.path.dirname(__file__))
    assert completed.returncode == 0, completed.stdout[-4000:] + completed.stderr[-2000:]
