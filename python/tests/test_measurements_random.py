"""The measurements over labels against scipy.ndimage on random cases: 0 to
4 dimensions, sizes 0 to 6, every value dtype, integer, bool, float and
huge labels, index None, a scalar, or a list with missing, repeated and
negative labels, threads 1 and 4. Sums are compared within 1e-12 relative
(ours add run by run and slab by slab; float32 groups numpy sums in
float32); positions on values without ties (scipy's unstable sort picks any
of equal extremes)."""

import warnings

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image

DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
          np.uint64, np.float32, np.float64]
LABEL_KINDS = ["int32", "uint8", "bool", "float", "huge", "negative"]
STATISTICS = ["sum_labels", "mean", "variance", "standard_deviation", "minimum", "maximum",
              "median", "center_of_mass"]
POSITIONS = ["minimum_position", "maximum_position", "extrema"]
CASES = 150


def random_labels(rng, shape, kind):
    small = rng.integers(0, 5, shape)
    if kind == "bool":
        return small > 2
    if kind == "float":
        return small.astype(np.float64) / 2
    if kind == "huge":
        return np.where(small > 0, np.uint64(2**64 - 8) + small.astype(np.uint64), 0).astype(np.uint64)
    if kind == "negative":
        return (small - 2).astype(np.int16)
    return small.astype(np.dtype(kind))


def random_index(rng, labels):
    choice = rng.integers(4)
    present = np.unique(labels)
    if choice == 0:
        return None
    if choice == 1:
        return present[rng.integers(present.size)].item() if present.size else 1
    extra = [7, -1] if labels.dtype.kind in "if" else [7]
    pool = np.concatenate([present, np.array(extra, labels.dtype) if labels.dtype != bool else []])
    index = rng.choice(pool, size=rng.integers(1, 6)) if pool.size else np.array([1])
    return index if rng.random() < 0.5 else list(index.tolist())


def random_case(rng, unique_values):
    ndim = int(rng.integers(0, 5))
    shape = tuple(int(n) for n in rng.integers(0 if rng.random() < 0.1 else 1, 7, ndim))
    dtype = DTYPES[rng.integers(len(DTYPES))]
    if unique_values:
        size = int(np.prod(shape))
        values = rng.permutation(size).reshape(shape).astype(np.float64 if rng.random() < 0.5 else np.int64)
    else:
        values = random_image(rng, shape, dtype)
    kind = LABEL_KINDS[rng.integers(len(LABEL_KINDS))]
    labels = None if rng.random() < 0.15 else random_labels(rng, shape, kind)
    index = None if labels is None else random_index(rng, labels)
    return values, labels, index


def outcome(function, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return function(*args, **kwargs), None
        except Exception as error:  # noqa: BLE001 - the peer's exception type is compared
            return None, error


def assert_same(ours, theirs, rtol, where):
    if isinstance(theirs, (list, tuple)):
        assert isinstance(ours, type(theirs)) and len(ours) == len(theirs), where
        for a, b in zip(ours, theirs):
            assert_same(a, b, rtol, where)
        return
    theirs_array, ours_array = np.asarray(theirs), np.asarray(ours)
    assert ours_array.shape == theirs_array.shape, where
    assert ours_array.dtype == theirs_array.dtype, f"{where}: {ours_array.dtype} for {theirs_array.dtype}"
    np.testing.assert_allclose(ours_array.astype(np.float64), theirs_array.astype(np.float64), rtol=rtol,
                               atol=0, equal_nan=True, err_msg=where)


def compare(name, values, labels, index, threads, skip_missing=False):
    where = f"{name}({values!r}, {labels!r}, {index!r})"
    expected, peer_error = outcome(getattr(scipy_ndimage, name), values, labels, index)
    actual, error = outcome(getattr(ndimage, name), values, labels, index, threads=threads)
    if peer_error is not None:
        if isinstance(peer_error, IndexError) and (values.size == 0 or values.ndim == 0):
            # scipy indexes past its empty bincount, or its empty list of
            # coordinates of a 0-d centre; ours gives the result.
            return
        assert error is not None and isinstance(error, type(peer_error)), f"{where}: {error!r} for {peer_error!r}"
        return
    assert error is None, f"{where} raised {error!r}"
    if skip_missing and index is not None and not np.isscalar(index) and labels is not None:
        present = np.isin(np.asarray(index), labels)
        expected, actual = np.asarray(expected)[present], np.asarray(actual)[present]
    rtol = 1e-5 if values.dtype == np.float32 else 1e-12
    assert_same(actual, expected, rtol, where)


@pytest.mark.parametrize("name", STATISTICS)
def test_statistics_equal_scipy(name):
    rng = np.random.default_rng(21)
    for case in range(CASES):
        values, labels, index = random_case(rng, unique_values=False)
        # scipy's median of a label no pixel has is the least value of all;
        # ours is 0, like its minimum and maximum of such a label.
        compare(name, values, labels, index, threads=1 + 3 * (case % 2), skip_missing=name == "median")


@pytest.mark.parametrize("name", POSITIONS)
def test_positions_equal_scipy(name):
    rng = np.random.default_rng(22)
    for case in range(CASES):
        values, labels, index = random_case(rng, unique_values=True)
        compare(name, values, labels, index, threads=1 + 3 * (case % 2))


def test_histogram_and_comprehension_equal_scipy():
    rng = np.random.default_rng(23)
    for _ in range(CASES):
        values, labels, index = random_case(rng, unique_values=False)
        if labels is None:
            continue
        values = values.astype(np.float64)
        expected, peer_error = outcome(scipy_ndimage.histogram, values, -50, 50, 7, labels, index)
        actual, error = outcome(ndimage.histogram, values, -50, 50, 7, labels, index)
        if peer_error is not None:
            assert isinstance(error, type(peer_error))
            continue
        if expected is None or (isinstance(expected, np.ndarray) and expected.dtype != object):
            assert_same(actual, expected, 0, "histogram")
        else:
            assert [None if e is None else e.tolist() for e in expected] == \
                   [None if a is None else a.tolist() for a in actual]
        if index is not None:
            index_array = np.asarray(index)
            if np.any(index_array.astype(labels.dtype).astype(index_array.dtype) != index_array):
                continue
        expected = scipy_ndimage.labeled_comprehension(values, labels, index, np.sum, float, -1.0)
        actual = ndimage.labeled_comprehension(values, labels, index, np.sum, float, -1.0)
        np.testing.assert_allclose(actual, expected, rtol=1e-12)
        # func sees the values whatever their dtype: complex, as scipy gives them.
        complex_values = np.asarray(values) * (1 + 2j)
        expected = scipy_ndimage.labeled_comprehension(complex_values, labels, index, np.sum, complex, 0)
        actual = ndimage.labeled_comprehension(complex_values, labels, index, np.sum, complex, 0)
        np.testing.assert_allclose(actual, expected, rtol=1e-12)


@pytest.mark.parametrize("dtype", [np.bool_, np.uint8, np.int16, np.uint64])
def test_find_objects_is_the_brute_force_box(dtype):
    rng = np.random.default_rng(24)
    for case in range(CASES):
        if case % 8 == 0:
            # Rows long enough for the vector loops, runs of up to a few hundred pixels.
            shape = (3, 4, int(rng.integers(200, 700)))
            labels = np.repeat(rng.integers(0, 6, shape[:2] + (8,)), -(-shape[2] // 8), axis=2)[..., :shape[2]]
        else:
            shape = tuple(int(n) for n in rng.integers(1, 7, rng.integers(1, 5)))
            labels = rng.integers(0, 6, shape) * (rng.random(shape) < 0.3)
        labels = labels.astype(dtype)
        if case % 8 == 1:
            # Repeated along the last axis through a zero stride.
            labels = np.broadcast_to(labels[..., :1], labels.shape)
        max_label = int(rng.integers(0, 8))
        found = ndimage.find_objects(labels, max_label, threads=int(rng.integers(1, 4)))
        expected = scipy_ndimage.find_objects(labels, max_label)
        assert found == expected
        for label, box in enumerate(found, start=1):
            where = np.nonzero(labels == label)
            assert (box is None) == (where[0].size == 0)
            if box is not None:
                assert box == tuple(slice(int(w.min()), int(w.max()) + 1) for w in where)


def test_value_indices_equal_scipy():
    rng = np.random.default_rng(25)
    for dtype in [np.int8, np.uint16, np.int64, np.uint64]:
        for ndim in range(4):
            image = np.asarray(random_image(rng, tuple(int(n) for n in rng.integers(1, 6, ndim)), dtype) % np.array(5, dtype))
            for ignore in (None, 0):
                expected = scipy_ndimage.value_indices(image, ignore_value=ignore)
                actual = ndimage.value_indices(image, ignore_value=ignore)
                assert list(actual) == list(expected)
                for key in expected:
                    assert all(np.array_equal(a, e) for a, e in zip(actual[key], expected[key]))


def test_float_sums_do_not_depend_on_threads():
    rng = np.random.default_rng(26)
    values = rng.random((40, 30, 20)) * 1e6
    labels = rng.integers(0, 50, values.shape)
    index = np.arange(50)
    one = ndimage.sum_labels(values, labels, index, threads=1)
    for threads in (2, 3, 7, 0):
        assert np.array_equal(ndimage.sum_labels(values, labels, index, threads=threads), one)
        assert ndimage.center_of_mass(values, labels, index, threads=threads) == \
            ndimage.center_of_mass(values, labels, index, threads=1)
