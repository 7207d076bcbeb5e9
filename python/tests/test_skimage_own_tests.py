"""scikit-image's own tests of the functions we replace, as Debian installs
them, run with ours in place of scikit-image's (peer_swap.py)."""

import pathlib

import skimage

from peer_swap import run_peer_tests

TESTS = pathlib.Path(skimage.__file__).parent / "morphology" / "tests"


def test_scikit_images_morphology_tests_pass_with_ours():
    files = [TESTS / name for name in ("test_gray.py", "test_binary.py", "test_footprints.py")]
    result = run_peer_tests("scikit-image morphology", files)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
