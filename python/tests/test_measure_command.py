"""``zvnh measure``: the CSV table equals regionprops_table's columns, and
mistakes end in one line and status 1."""

import csv

import numpy as np
import pytest
import skimage.measure

from zvneighborhood.cli import main


def read_table(path):
    with open(path, newline="") as stream:
        rows = list(csv.reader(stream))
    return rows[0], np.array(rows[1:], dtype=float).reshape(len(rows) - 1, len(rows[0]))


def test_the_table_holds_scikit_images_columns(tmp_path):
    rng = np.random.default_rng(5)
    labels = (rng.integers(0, 5, (6, 7, 8)) * (rng.random((6, 7, 8)) < 0.5)).astype(np.uint16)
    intensity = rng.random(labels.shape)
    np.save(tmp_path / "labels.npy", labels)
    np.save(tmp_path / "intensity.npy", intensity)
    properties = "label,area,centroid,bbox,intensity_mean,moments_central"
    status = main(["measure", str(tmp_path / "labels.npy"), str(tmp_path / "table.csv"),
                   "--intensity", str(tmp_path / "intensity.npy"), "--properties", properties,
                   "--threads", "2", "-q"])
    assert status == 0
    header, values = read_table(tmp_path / "table.csv")
    expected = skimage.measure.regionprops_table(labels, intensity, properties.split(","))
    assert header == list(expected)
    for k, name in enumerate(header):
        np.testing.assert_allclose(values[:, k], expected[name], rtol=1e-12, atol=1e-9)


@pytest.mark.parametrize("arguments, message", [
    (["--properties", "perimeter"], "perimeter"),
    (["--properties", "coords"], "CSV"),
    (["--properties", "intensity_mean"], "intensity"),
])
def test_mistakes_end_in_one_line(tmp_path, capsys, arguments, message):
    np.save(tmp_path / "labels.npy", np.array([[1, 0], [0, 2]]))
    status = main(["measure", str(tmp_path / "labels.npy"), str(tmp_path / "table.csv"), *arguments])
    error = capsys.readouterr().err
    assert status == 1 and message in error and error.count("\n") == 1


def test_float_labels_are_refused(tmp_path, capsys):
    np.save(tmp_path / "labels.npy", np.array([[1.0, 0.0], [0.0, 2.0]]))
    assert main(["measure", str(tmp_path / "labels.npy"), str(tmp_path / "table.csv")]) == 1
    assert "integer" in capsys.readouterr().err
