"""zvnh smooth and zvnh gradient: scipy's Gaussian and Sobel magnitude of
the file, and one line with status 1 for a negative sigma."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

from zvneighborhood.cli import main


@pytest.fixture
def stack(tmp_path):
    image = np.random.default_rng(18).integers(0, 256, (9, 20, 30), dtype=np.uint8)
    path = tmp_path / "stack.npy"
    np.save(path, image)
    return image, str(path)


def test_smooth_and_gradient_equal_scipy(stack, tmp_path):
    image, path = stack
    out = str(tmp_path / "out.npy")
    assert main(["smooth", path, out, "--sigma", "1.5", "--threads", "2", "-q"]) == 0
    np.testing.assert_array_equal(np.load(out), scipy_ndimage.gaussian_filter(image, 1.5))
    assert main(["gradient", path, out, "--sigma", "1", "-q"]) == 0
    smoothed = scipy_ndimage.gaussian_filter(image.astype(np.float32), 1.0)
    magnitude = np.sqrt(sum(scipy_ndimage.sobel(smoothed, axis) ** 2 for axis in range(3)))
    np.testing.assert_array_equal(np.load(out), magnitude)


@pytest.mark.parametrize("command", ["smooth", "gradient"])
def test_a_negative_sigma_is_one_line_and_status_1(stack, tmp_path, capsys, command):
    _, path = stack
    assert main([command, path, str(tmp_path / "out.npy"), "--sigma", "-1"]) == 1
    error = capsys.readouterr().err
    assert error.count("\n") == 1 and "sigma" in error
