"""The chunked measurements equal the whole-array functions on random
chunkings (labels chunked apart from the values), for present, missing,
negative and scalar index values."""

import warnings

import numpy as np
import pytest

da = pytest.importorskip("dask.array")

from zvneighborhood import ndimage  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402

NAMES = ["sum_labels", "mean", "minimum", "maximum", "center_of_mass"]


def outcome(call):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return call(), None
        except ValueError as error:
            return None, error


@pytest.mark.parametrize("name", NAMES)
def test_chunked_measurements_equal_the_whole_array(name):
    rng = np.random.default_rng(len(name))
    for _ in range(12):
        shape = tuple(int(n) for n in rng.integers(1, 12, rng.integers(1, 4)))
        values = rng.random(shape) * 10 if rng.random() < 0.5 else rng.integers(-9, 9, shape)
        labels = rng.integers(0, 6, shape).astype(np.int16)
        chunks = tuple(int(n) for n in rng.integers(1, 6, len(shape)))
        for index in ([1, 2, 3, 9, -1, 2], 2, 9, [4]):
            expected, error = outcome(lambda: getattr(ndimage, name)(values, labels, index))
            actual, chunked_error = outcome(lambda: getattr(chunked, name)(
                da.from_array(values, chunks=chunks), da.from_array(labels, chunks=chunks[::-1]),
                index).compute())
            assert (error is None) == (chunked_error is None)
            if error is None:
                assert type(actual) == type(expected)
                np.testing.assert_allclose(np.asarray(actual, float), np.asarray(expected, float),
                                           rtol=1e-12, equal_nan=True)


def test_chunked_find_objects_equals_the_whole_array():
    rng = np.random.default_rng(4)
    labels = rng.integers(0, 7, (13, 11, 5)) * (rng.random((13, 11, 5)) < 0.2)
    for max_label in (1, 6, 9):
        assert chunked.find_objects(da.from_array(labels, chunks=(4, 5, 2)), max_label).compute() == \
            ndimage.find_objects(labels, max_label)
