"""The peers' own test files of the functions we replace, as Debian installs
them, with ours swapped in (peer_swap.py): scipy.ndimage's and
scikit-image's region growing; every test passes."""

import os
import pathlib

import pytest
import scipy.ndimage

from peer_swap import run_peer_tests

SCIPY_TESTS = pathlib.Path(scipy.ndimage.__file__).parent / "tests"
FILES = ["test_morphology.py", "test_filters.py", "test_measurements.py", "test_datatypes.py"]

PEER_TESTS = "/usr/lib/python3/dist-packages/skimage"
SUITES = ["segmentation/tests/test_watershed.py", "morphology/tests/test_extrema.py",
          "morphology/tests/test_flood_fill.py", "feature/tests/test_peak.py", "morphology/tests/test_misc.py"]
# The deprecated keyword selem is not taken by these functions (README: where
# the drop-ins differ).
DESELECTED = "not selem_kwarg_deprecation"


def test_scipys_own_tests_pass_with_ours_swapped_in(tmp_path):
    run = run_peer_tests("scipy.ndimage", [SCIPY_TESTS / name for name in FILES], cwd=tmp_path)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-2000:]


@pytest.mark.parametrize("suite", SUITES)
def test_scikit_image_region_growing_suite_passes_with_ours_swapped_in(suite):
    path = os.path.join(PEER_TESTS, suite)
    if not os.path.exists(path):
        pytest.skip(f"{path} is not installed")
    completed = run_peer_tests("scikit-image region growing", [path], "-k", DESELECTED)
    assert completed.returncode == 0, completed.stdout[-4000:] + completed.stderr[-2000:]
