"""scikit-image's own tests of the functions we replace, as Debian installs
them, run with ours in place of scikit-image's (skimage_swap.py)."""

import os
import pathlib
import subprocess
import sys

import skimage

TESTS = pathlib.Path(skimage.__file__).parent / "morphology" / "tests"


def test_scikit_images_morphology_tests_pass_with_ours():
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [str(pathlib.Path(__file__).parent), environment.get("PYTHONPATH", "")])
    files = [str(TESTS / name) for name in ("test_gray.py", "test_binary.py", "test_footprints.py")]
    result = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
                             "-p", "skimage_swap", *files], env=environment,
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
