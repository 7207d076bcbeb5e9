"""zvnh distance writes the package's distance transforms of the foreground,
and refuses what they refuse in one line."""

import numpy as np
import pytest

from zvneighborhood import ndimage
from zvneighborhood.cli import main
from zvneighborhood.cli.reading import read_image
from zvneighborhood.cli.writing import write_image


@pytest.fixture
def source(tmp_path, rng):
    image = (rng.random((3, 9, 11)) * 255).astype(np.uint8)
    image[image < 40] = 0
    path = str(tmp_path / "in.tif")
    write_image(path, image)
    return path, image


@pytest.mark.parametrize("extra, expected", [
    ([], lambda f: ndimage.distance_transform_edt(f)),
    (["--sampling", "2", "0.5", "1", "--threads", "3"],
     lambda f: ndimage.distance_transform_edt(f, sampling=[2, 0.5, 1])),
    (["--sampling", "1.5"], lambda f: ndimage.distance_transform_edt(f, sampling=1.5)),
    (["--metric", "taxicab"], lambda f: ndimage.distance_transform_cdt(f, "taxicab")),
    (["--metric", "chessboard", "--threshold", "100"],
     lambda f: ndimage.distance_transform_cdt(f, "chessboard")),
])
def test_distance_writes_the_transform_of_the_foreground(tmp_path, source, extra, expected):
    path, image = source
    result = str(tmp_path / "out.npy")
    assert main(["distance", path, result, "-q", *extra]) == 0
    threshold = float(extra[extra.index("--threshold") + 1]) if "--threshold" in extra else None
    foreground = image != 0 if threshold is None else image > threshold
    written = read_image(result)
    want = expected(foreground)
    assert written.dtype == want.dtype
    np.testing.assert_array_equal(written, want)


@pytest.mark.parametrize("extra, output, says", [
    (["--metric", "taxicab", "--sampling", "2"], "out.npy", "euclidean metric only"),
    (["--sampling", "0"], "out.npy", "sampling must be finite and nonzero"),
    (["--sampling", "1", "2"], "out.npy", "length equal to input rank"),
    (["--metric", "hexagonal"], "out.npy", "invalid choice: 'hexagonal'"),
    ([], "out.png", "write .tif or .npy"),
])
def test_distance_mistakes_end_in_one_line(tmp_path, capsys, source, extra, output, says):
    try:
        status = main(["distance", source[0], str(tmp_path / output), "-q", *extra])
    except SystemExit as exit:
        status = exit.code
    assert status != 0
    errors = capsys.readouterr().err
    assert len(errors.splitlines()) == 1 and says in errors, errors
    assert not (tmp_path / output).exists()
