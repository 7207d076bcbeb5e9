"""scikit-image's own tests of the functions we replace, as Debian installs
them, run with ours in place of scikit-image's (peer_swap_plugin.py)."""

import os
import subprocess
import sys

import pytest

PEER_TESTS = "/usr/lib/python3/dist-packages/skimage"
SUITES = ["segmentation/tests/test_watershed.py", "morphology/tests/test_extrema.py",
          "morphology/tests/test_flood_fill.py", "feature/tests/test_peak.py"]
# The deprecated keyword selem is not taken here (README: where the drop-ins
# differ).
DESELECTED = "not selem_kwarg_deprecation"


@pytest.mark.parametrize("suite", SUITES)
def test_peer_suite_passes_with_ours_swapped_in(suite):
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
