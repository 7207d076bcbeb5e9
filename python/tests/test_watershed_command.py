"""zvnh watershed: the package's labels from a markers file, a count or the
local minima; a missing markers file or a markers image of another shape in
one line with status 1."""

import numpy as np
import pytest

from zvneighborhood import segmentation
from zvneighborhood.cli import main


@pytest.fixture
def image_file(tmp_path, rng):
    image = rng.integers(0, 6, (12, 15)).astype(np.uint8)
    path = tmp_path / "image.npy"
    np.save(path, image)
    return image, str(path)


def test_watershed_writes_the_package_labels(tmp_path, rng, image_file):
    image, source = image_file
    markers = (rng.random(image.shape) < 0.05) * rng.integers(1, 4, image.shape)
    np.save(tmp_path / "markers.npy", markers.astype(np.int32))
    cases = [(["--markers", str(tmp_path / "markers.npy"), "--line"],
              segmentation.watershed(image, markers, watershed_line=True)),
             (["--markers", "5", "--compactness", "0.5"],
              segmentation.watershed(image, 5, compactness=0.5)),
             ([], segmentation.watershed(image))]
    for extra, expected in cases:
        result = str(tmp_path / "labels.npy")
        assert main(["watershed", source, result, "-q", *extra]) == 0
        np.testing.assert_array_equal(np.load(result), expected, err_msg=str(extra))


@pytest.mark.parametrize("markers, says", [("absent.npy", "no such file"),
                                           ("other.npy", "differs from the image's")])
def test_bad_markers_end_in_one_line(tmp_path, capsys, image_file, markers, says):
    np.save(tmp_path / "other.npy", np.zeros((3, 3), np.int32))
    _, source = image_file
    status = main(["watershed", source, str(tmp_path / "labels.npy"), "--markers",
                   str(tmp_path / markers)])
    error = capsys.readouterr().err
    assert status == 1 and says in error and len(error.strip().splitlines()) == 1
