"""``zvnh segment``: the labels and table equal the peers' pipeline under
the options given, and mistakes end in one line and status 1 with nothing
written."""

import csv
import os

import numpy as np
import pytest
import tifffile

from zvneighborhood.cli import main
from zvneighborhood.segmentation import SegmentationSettings, segment
from zvneighborhood.segmentation._pipeline_peers import PeerToolkit
from zvneighborhood.segmentation._synthetic import nuclei


@pytest.fixture
def stack(tmp_path):
    path = tmp_path / "nuclei.npy"
    np.save(path, nuclei((20, 24, 26), 8, 5, 7))
    return path


def test_labels_and_table_equal_the_peers(tmp_path, stack):
    status = main(["segment", str(stack), str(tmp_path / "labels.tif"), "--table",
                   str(tmp_path / "objects.csv"), "--preview", str(tmp_path / "preview.png"),
                   "--sigma", "1.5", "--min-size", "20", "--min-distance", "3",
                   "--connectivity", "3", "--no-fill-holes", "--threads", "2", "-q"])
    assert status == 0
    settings = SegmentationSettings(sigma=1.5, min_size=20, min_distance=3, connectivity=3,
                                    fill_holes=False)
    expected = segment(np.load(stack), settings, toolkit=PeerToolkit())
    np.testing.assert_array_equal(tifffile.imread(tmp_path / "labels.tif"), expected.labels)
    with open(tmp_path / "objects.csv", newline="") as stream:
        rows = list(csv.reader(stream))
    assert rows[0] == list(expected.table)
    values = np.array(rows[1:], dtype=float)
    for k, name in enumerate(rows[0]):
        np.testing.assert_allclose(values[:, k], expected.table[name], rtol=1e-12)
    assert os.path.getsize(tmp_path / "preview.png") > 0


@pytest.mark.parametrize("arguments, message", [
    (["--sigma", "nan"], "sigma"),
    (["--min-distance", "0"], "min_distance"),
    (["--connectivity", "4"], "connectivity"),
    (["--properties", "perimeter"], "perimeter"),
    (["--table", "objects.txt"], ".csv"),
    (["--preview", "preview.jpg"], ".png"),
    (["--dask-workers", "0"], "one worker"),
    (["--scheduler", "nowhere://at/all"], "scheduler"),
    (["--dask-workers", "2", "--exclude-border"], "exclude_border"),
    (["--dask-workers", "2", "--properties", "label,eccentricity"], "eccentricity"),
])
def test_mistakes_end_in_one_line(tmp_path, stack, capsys, arguments, message):
    os.chdir(tmp_path)
    status = main(["segment", str(stack), "labels.tif"] + arguments)
    error = capsys.readouterr().err
    assert status == 1 and message in error and error.count("\n") == 1
    assert sorted(os.listdir(tmp_path)) == ["nuclei.npy"]



def test_on_dask_workers_zarr_in_and_out_as_in_one_process(tmp_path, stack):
    zarr = pytest.importorskip("zarr")
    pytest.importorskip("distributed")
    image = np.load(stack)
    stored = zarr.open(str(tmp_path / "nuclei.zarr"), mode="w", shape=image.shape,
                       chunks=(7, 11, 26), dtype=image.dtype)
    stored[:] = image
    options = ["--min-distance", "3", "--min-size", "20", "-q"]
    assert main(["segment", str(stack), str(tmp_path / "labels.tif"), "--table",
                 str(tmp_path / "objects.csv")] + options) == 0
    assert main(["segment", str(tmp_path / "nuclei.zarr"), str(tmp_path / "labels.zarr"),
                 "--table", str(tmp_path / "chunked.csv"), "--dask-workers", "2"] + options) == 0
    np.testing.assert_array_equal(zarr.open(str(tmp_path / "labels.zarr"))[:],
                                  tifffile.imread(tmp_path / "labels.tif"))
    with open(tmp_path / "objects.csv") as whole, open(tmp_path / "chunked.csv") as chunked:
        assert chunked.read() == whole.read()
