"""Rank, median and percentile filters beyond the random comparison with
scipy: a brute-force reference where scipy is wrong (NaN, 64-bit integers
past double precision, long reflect footprints), and scipy's argument
errors."""

import warnings

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import reproducer

MODES = ["reflect", "mirror", "nearest", "wrap", "constant"]


def extended_index(index, n, mode):
    """Where the mode reads coordinate index of an axis of n; n itself (one
    past the end) stands for cval."""
    if mode == "reflect":
        index = index % (2 * n)
        return np.where(index < n, index, 2 * n - 1 - index)
    if mode == "mirror":
        if n == 1:
            return np.zeros_like(index)
        index = index % (2 * n - 2)
        return np.where(index < n, index, 2 * n - 2 - index)
    if mode == "nearest":
        return np.clip(index, 0, n - 1)
    if mode == "wrap":
        return index % n
    return np.where((index >= 0) & (index < n), index, n)


def brute_rank(image, footprint, rank, origin, mode, cval):
    """The rank-th of each pixel's sorted window (NaN last, as np.sort puts
    it), read through the mode's index map (numpy 1.24's np.pad repeats
    wrapped borders wrongly past one period)."""
    extended = np.pad(image, [(0, 1)] * image.ndim,
                      constant_values=np.array(cval).astype(image.dtype))
    indices = []
    for extent, o, n in zip(footprint.shape, origin, image.shape):
        before = extent // 2 + o
        indices.append(extended_index(np.arange(-before, n + extent - 1 - before), n, mode))
    padded = extended[np.ix_(*indices)]
    windows = np.lib.stride_tricks.sliding_window_view(padded, footprint.shape)
    return np.sort(windows[..., footprint], axis=-1)[..., rank]


def special_image(rng, shape, dtype):
    if dtype == np.int64:
        # Neighbors one apart that doubles cannot tell apart.
        return 2**62 + rng.integers(0, 8, shape, dtype=np.int64)
    image = rng.integers(-3, 4, shape).astype(dtype)
    image[rng.random(shape) < 0.3] = np.nan
    return image


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.int64])
def test_nan_and_wide_integers_against_brute_force(dtype, rng):
    """Ranks between the extremes, footprints up to 13 long on axes as short
    as 1, which the reflect and mirror patterns repeat across."""
    for _ in range(150):
        ndim = int(rng.integers(1, 4))
        image = special_image(rng, tuple(rng.integers(1, 7, ndim)), dtype)
        footprint = rng.random(tuple(rng.integers(1, 14 if ndim == 1 else 5, ndim))) < 0.7
        footprint.flat[rng.integers(footprint.size)] = True
        count = int(footprint.sum())
        if count < 3:
            continue
        # The extreme ranks are minimum and maximum filters, whose NaN is
        # left unspecified as scipy's.
        rank = int(rng.integers(1, count - 1))
        origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in footprint.shape]
        mode = str(rng.choice(MODES))
        cval = float(rng.choice([np.nan, 2.0])) if dtype != np.int64 else 2.0**62 + 4
        kwargs = dict(rank=rank, footprint=footprint, origin=origin, mode=mode, cval=cval)
        expected = brute_rank(image, footprint, rank, origin, mode, cval)
        actual = ndimage.rank_filter(image, **kwargs, threads=int(rng.choice([1, 4])))
        np.testing.assert_array_equal(actual, expected,
                                      err_msg=reproducer("ndimage", "rank_filter", image, kwargs))


SCIPY_DEPARTURES = [
    # scipy ranks NaN as its selection happens to meet it: [nan 1 3 nan 2 5 4 0.5].
    ("NaN", np.array([1, np.nan, 3, 2, np.nan, 5, 4, 0.5]), {"size": 3},
     [1, 3, 3, 3, 5, 5, 4, 0.5]),
    # scipy selects in double: every pixel becomes 2**62.
    ("int64", np.array([1, 3, 2], np.int64) + 2**62, {"size": 3},
     np.array([1, 2, 2], np.int64) + 2**62),
    # scipy reads row 1 at x - 6 = -6 of an axis of 2 where the reflect
    # pattern has row 1 at column 0 only: it gives 571 at [0, 2].
    ("long reflect", np.array([[391.0, 937.0, 810.0], [966.0, 952.0, 571.0]]),
     {"footprint": np.array([[1]] + [[0]] * 5 + [[1]] + [[0]] * 5 + [[1]], bool),
      "origin": (6, 0)},
     [[391.0, 937.0, 810.0], [966.0, 952.0, 571.0]]),
]


@pytest.mark.parametrize("label, image, kwargs, expected", SCIPY_DEPARTURES,
                         ids=[case[0] for case in SCIPY_DEPARTURES])
def test_where_scipy_departs_we_keep_the_definition(label, image, kwargs, expected):
    actual = ndimage.median_filter(image, **kwargs)
    assert actual.dtype == image.dtype
    np.testing.assert_array_equal(actual, expected)
    assert not np.array_equal(scipy_ndimage.median_filter(image, **kwargs), expected, True)


IMAGE = np.arange(20.0).reshape(4, 5)
ERRORS = [
    ("median_filter", (), {}, RuntimeError),
    ("median_filter", (), {"footprint": np.zeros((2, 2))}, RuntimeError),
    ("median_filter", (), {"footprint": np.ones(3)}, RuntimeError),
    ("median_filter", (), {"footprint": np.ones((2, 0, 2))}, RuntimeError),
    ("median_filter", (), {"size": 3, "origin": 2}, ValueError),
    ("median_filter", (), {"size": (2, 3), "origin": (-2, 0)}, ValueError),
    ("median_filter", (), {"size": (3, 3, 3)}, RuntimeError),
    ("median_filter", (), {"size": 2.5}, TypeError),
    ("median_filter", (), {"size": 3, "mode": "edge"}, RuntimeError),
    ("median_filter", (), {"size": 3, "mode": ["wrap", "wrap"]}, RuntimeError),
    ("median_filter", (), {"size": 3, "output": np.zeros((2, 2))}, RuntimeError),
    ("median_filter", (), {"size": 3, "output": np.complex128}, RuntimeError),
    ("rank_filter", (9,), {"size": 3}, RuntimeError),
    ("rank_filter", (-10,), {"size": 3}, RuntimeError),
    ("rank_filter", (1.0,), {"size": 3}, TypeError),
    ("percentile_filter", (100.5,), {"size": 3}, RuntimeError),
    ("percentile_filter", (-101,), {"size": 3}, RuntimeError),
]


@pytest.mark.parametrize("name, args, kwargs, error", ERRORS)
def test_bad_arguments_raise_what_scipy_raises(name, args, kwargs, error):
    for module in (scipy_ndimage, ndimage):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with pytest.raises(error):
                getattr(module, name)(IMAGE, *args, **kwargs)


@pytest.mark.parametrize("dtype, error", [(np.float16, RuntimeError), (np.longdouble, RuntimeError),
                                          (np.complex64, TypeError)])
def test_unsupported_dtypes_raise_what_scipy_raises(dtype, error):
    for module in (scipy_ndimage, ndimage):
        with pytest.raises(error):
            module.median_filter(np.ones((3, 3), dtype), size=3)


CALLS = [
    ("median_filter", (np.array(5.0),), {"size": 3}),
    ("rank_filter", ([[1, 2], [3, 4]], 1), {"size": 2}),
    ("percentile_filter", ([4, 1, 3, 2], 50), {"footprint": [True, False, True]}),
    ("median_filter", (np.arange(12, dtype=np.uint16).reshape(3, 4),),
     {"size": 3, "output": np.float32, "mode": "constant", "cval": -1.5}),
    # cval -2.5 is 2**32 - 2 in uint32, which the double route to uint8
    # makes 0 (a cast of an integer would keep 254).
    ("median_filter", (np.arange(12, dtype=np.uint32).reshape(3, 4),),
     {"size": 3, "mode": "constant", "cval": -2.5, "output": np.uint8}),
    # Extreme ranks are scipy's minimum and maximum filters: a mode per axis,
    # and cval as a double against a narrower output.
    ("rank_filter", (np.arange(12, dtype=np.uint8).reshape(3, 4), -1),
     {"size": 2, "mode": ["constant", "wrap"], "cval": 300, "output": np.float64}),
    ("percentile_filter", (np.arange(12, dtype=np.int8).reshape(3, 4), 0),
     {"footprint": np.ones((2, 3)), "mode": "constant", "cval": -200}),
]


@pytest.mark.parametrize("name, args, kwargs", CALLS)
def test_small_calls_match_scipy(name, args, kwargs):
    expected = getattr(scipy_ndimage, name)(*args, **kwargs)
    actual = getattr(ndimage, name)(*args, **kwargs)
    assert actual.dtype == expected.dtype
    np.testing.assert_array_equal(actual, expected)


def test_size_with_footprint_warns_as_scipy_does():
    with pytest.warns(UserWarning, match="ignoring size"):
        ndimage.median_filter(IMAGE, size=2, footprint=np.ones((2, 2)))


# Byte images under footprints of eight rows or more whose rows are one run
# (boxes, and boxes with a pattern across the rows), which the library
# ranks by column histograms; images shorter than the footprint, whose
# rows the modes repeat, and every origin and mode.
COLUMN_CASES = [
    ((40, 53), {"size": (9, 5)}),
    ((6, 70), {"size": (11, 3)}),
    ((31, 4), {"size": (8, 9)}),
    ((7, 9, 25), {"size": (3, 3, 4)}),
    ((30, 33), {"footprint": np.repeat([[1], [0], [1], [1], [0], [1], [1], [1], [1], [1], [1]], 6,
                                       axis=1)}),
]


@pytest.mark.parametrize("shape, kwargs", COLUMN_CASES)
@pytest.mark.parametrize("dtype", [np.uint8, np.int8])
def test_byte_boxes_match_scipy_in_every_mode_and_origin(shape, kwargs, dtype, rng):
    image = rng.integers(np.iinfo(dtype).min, np.iinfo(dtype).max, shape, dtype=dtype,
                         endpoint=True)
    # A smooth stretch, so that the answer stays in one coarse bin for a while.
    image[: shape[0] // 2] //= 16
    extents = kwargs["size"] if "size" in kwargs else np.shape(kwargs["footprint"])
    count = int(np.prod(extents)) if "size" in kwargs else int(np.count_nonzero(kwargs["footprint"]))
    for mode in MODES:
        origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in extents]
        calls = [("median_filter", ()), ("rank_filter", (int(rng.integers(1, count - 1)),)),
                 ("percentile_filter", (float(rng.uniform(1, 99)),))]
        for name, args in calls:
            call = dict(kwargs, mode=mode, origin=origin, cval=int(rng.integers(0, 100)))
            expected = getattr(scipy_ndimage, name)(image, *args, **call)
            for threads in (1, 3):
                actual = getattr(ndimage, name)(image, *args, **call, threads=threads)
                np.testing.assert_array_equal(
                    actual, expected, err_msg=reproducer("ndimage", name, image, call))


@pytest.mark.parametrize("size", [(9, 9), (16, 16), (17, 16)])
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.int32])
def test_wide_boxes_match_scipy_around_the_largest_network(size, dtype, rng):
    """Boxes of 81 and 256 neighbors go through selection networks, 272
    through selection per pixel: each as scipy, in every mode."""
    image = (rng.standard_normal((40, 37)) * 1000).astype(dtype)
    for mode in MODES:
        origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in size]
        rank = int(rng.integers(1, size[0] * size[1] - 1))
        for name, args in (("median_filter", ()), ("rank_filter", (rank,))):
            call = dict(size=size, mode=mode, origin=origin, cval=1.5)
            expected = getattr(scipy_ndimage, name)(image, *args, **call)
            actual = getattr(ndimage, name)(image, *args, **call, threads=2)
            np.testing.assert_array_equal(actual, expected,
                                          err_msg=reproducer("ndimage", name, image, call))


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.int64, np.uint64])
def test_windows_past_the_largest_network_rank_the_image_levels(dtype, rng):
    """Windows of more than 256 neighbors rank the image's distinct values:
    NaN one level above every number, -0 and 0 one level, 64-bit neighbors
    one apart, cval a level of its own, every mode, in place too."""
    for ndim, footprint_shape in ((1, (300,)), (2, (19, 17)), (3, (7, 7, 7))):
        shape = {1: (650,), 2: (30, 25), 3: (9, 8, 10)}[ndim]
        if dtype in (np.int64, np.uint64):
            base = 2**62 if dtype == np.int64 else 2**63 + 5
            image = (base + rng.integers(0, 40, shape)).astype(dtype)
            cval = float(2**62 + 1024)
        else:
            image = rng.integers(-20, 20, shape).astype(dtype) / dtype(4)
            image[rng.random(shape) < 0.1] = np.nan
            image[rng.random(shape) < 0.1] = -0.0
            cval = 0.3
        footprint = rng.random(footprint_shape) < 0.9
        count = int(footprint.sum())
        for mode in MODES:
            rank = int(rng.integers(1, count - 1))
            origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in footprint_shape]
            kwargs = dict(rank=rank, footprint=footprint, origin=origin, mode=mode, cval=cval)
            expected = brute_rank(image, footprint, rank, origin, mode, cval)
            actual = ndimage.rank_filter(image, **kwargs, threads=3)
            np.testing.assert_array_equal(actual, expected,
                                          err_msg=reproducer("ndimage", "rank_filter", image, kwargs))
            in_place = image.copy()
            ndimage.rank_filter(in_place, **kwargs, output=in_place)
            np.testing.assert_array_equal(in_place, expected)
