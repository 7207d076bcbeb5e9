"""The chunked measurements equal the whole-array functions on random
chunkings (labels chunked apart from the values), for present, missing,
negative and scalar index values."""

import warnings

import numpy as np
import pytest

da = pytest.importorskip("dask.array")

from zvneighborhood import ndimage  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402

from test_ndimage_cases import unaligned  # noqa: E402

NAMES = ["sum_labels", "sum", "mean", "variance", "standard_deviation", "minimum", "maximum",
         "minimum_position", "maximum_position", "extrema", "center_of_mass"]


def numbers(result):
    """The numbers of a result (tuples, lists and arrays of them), flat."""
    if isinstance(result, (tuple, list)):
        return [n for part in result for n in numbers(part)]
    return np.asarray(result, float).ravel().tolist()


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
                np.testing.assert_allclose(numbers(actual), numbers(expected), rtol=1e-12, equal_nan=True)


def test_chunked_find_objects_equals_the_whole_array():
    rng = np.random.default_rng(4)
    labels = rng.integers(0, 7, (13, 11, 5)) * (rng.random((13, 11, 5)) < 0.2)
    for max_label in (1, 6, 9):
        assert chunked.find_objects(da.from_array(labels, chunks=(4, 5, 2)), max_label).compute() == \
            ndimage.find_objects(labels, max_label)


def test_chunked_histogram_equals_the_whole_array():
    rng = np.random.default_rng(6)
    for _ in range(12):
        shape = tuple(int(n) for n in rng.integers(1, 12, rng.integers(1, 4)))
        values = rng.random(shape) * 10
        labels = rng.integers(0, 6, shape).astype(np.int16)
        chunks = tuple(int(n) for n in rng.integers(1, 6, len(shape)))
        for index in ([1, 2, 3, 9, -1, 2], 2, 9, [4]):
            expected = ndimage.histogram(values, 1, 9, 4, labels, index)
            actual = chunked.histogram(da.from_array(values, chunks=chunks), 1, 9, 4,
                                       da.from_array(labels, chunks=chunks[::-1]), index).compute()
            if expected is None or isinstance(expected, np.ndarray) and expected.dtype != object:
                assert (actual is None) == (expected is None)
                assert expected is None or np.array_equal(actual, expected)
                continue
            assert actual.shape == expected.shape
            for a, e in zip(actual, expected):
                assert (a is None) == (e is None) and (e is None or np.array_equal(a, e))


def test_chunked_measurements_read_unaligned_and_byte_swapped_blocks():
    # Worker processes receive their blocks unpickled, unaligned; the blocks
    # are views of such arrays here, so that each reaches its task so.
    rng = np.random.default_rng(8)
    values = rng.random((9, 7)) * 10
    labels = rng.integers(0, 5, (9, 7)).astype(np.int32)
    for block_values, block_labels in [(unaligned(values), unaligned(labels)),
                                       (values.astype(">f8"), labels.astype(">i4"))]:
        assert not (block_values.flags.aligned and block_values.dtype.isnative)
        blocks = (da.from_array(block_values, chunks=(4, 3), asarray=False),
                  da.from_array(block_labels, chunks=(3, 4), asarray=False))
        for name in NAMES:
            expected = getattr(ndimage, name)(values, labels, [1, 3, 4])
            actual = getattr(chunked, name)(*blocks, [1, 3, 4]).compute()
            np.testing.assert_allclose(numbers(actual), numbers(expected), rtol=1e-12)
        assert chunked.find_objects(blocks[1], 4).compute() == ndimage.find_objects(labels, 4)
        assert np.array_equal(chunked.histogram(blocks[0], 1, 9, 4, blocks[1], 2).compute(),
                              ndimage.histogram(values, 1, 9, 4, labels, 2))
