"""scipy's and scikit-image's own tests of the measurements, run with ours
in place of theirs (peer_swap.py)."""

import pathlib

import pytest
import scipy
import skimage

from peer_swap import run_peer_tests

SUITES = {
    "scipy": (pathlib.Path(scipy.__file__).parent / "ndimage/tests/test_measurements.py", []),
    # regionprops itself is scikit-image's; its table of every property
    # needs the properties not built here.
    "skimage": (pathlib.Path(skimage.__file__).parent / "measure/tests/test_regionprops.py",
                ["-k", "(table and not equal_to_original) or euler"]),
    "skimage expand_labels": (pathlib.Path(skimage.__file__).parent / "segmentation/tests/test_expand_labels.py",
                              []),
}


@pytest.mark.parametrize("suite", sorted(SUITES))
def test_the_peers_tests_pass_with_ours(suite):
    path, selection = SUITES[suite]
    finished = run_peer_tests("measurements", [path], *selection)
    assert finished.returncode == 0, finished.stdout[-4000:] + finished.stderr[-2000:]
