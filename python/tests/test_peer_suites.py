"""scipy's own test files of the functions we replace, as Debian installs
them, with our functions swapped in (swap_in_ours.py): every test passes."""

import os
import pathlib
import subprocess
import sys

import scipy.ndimage

SCIPY_TESTS = pathlib.Path(scipy.ndimage.__file__).parent / "tests"
FILES = ["test_morphology.py", "test_filters.py", "test_measurements.py", "test_datatypes.py"]


def test_scipys_own_tests_pass_with_ours_swapped_in(tmp_path):
    here = pathlib.Path(__file__).parent
    environment = dict(os.environ,
                       PYTHONPATH=os.pathsep.join([str(here), os.environ.get("PYTHONPATH", "")]))
    run = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "swap_in_ours",
         *[str(SCIPY_TESTS / name) for name in FILES]],
        cwd=tmp_path, env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-2000:]
