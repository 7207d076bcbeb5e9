"""Every drop-in function against scipy.ndimage on random cases: 1 to 4
dimensions, sizes 1 to 13, random and even footprints, every valid origin,
every mode, every dtype scipy accepts, threads 1 and 4. A failure prints the
call that reproduces it. Weighted sums are compared within floating-point
reassociation (ours adds in eight chains); everything else must be equal."""

import functools
import warnings

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image, reproducer

MODES = ["reflect", "constant", "nearest", "mirror", "wrap", "grid-wrap", "grid-constant",
         "grid-mirror"]
DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
          np.uint64, np.float32, np.float64]
OUTPUT_DTYPES = [d for d in DTYPES if d not in (np.bool_, np.uint64)]
MORPHOLOGY = ["grey_erosion", "grey_dilation", "grey_opening", "grey_closing", "white_tophat",
              "black_tophat", "morphological_gradient"]
FILTERS = ["minimum_filter", "maximum_filter"]
RANKS = ["median_filter", "rank_filter", "percentile_filter"]
SUMS = ["correlate", "convolve"]
CASES = 400
# Ranks strictly between the extremes of the even footprint's six neighbors.
MIDDLE_RANKS = {"rank_filter": {"rank": -3}, "percentile_filter": {"percentile": 40.0}}


def footprint_shape(rng, ndim):
    # Small extents keep the suite fast; 13 appears along one axis now and then.
    shape = rng.integers(1, 5, ndim)
    if rng.random() < 0.1:
        shape[rng.integers(ndim)] = 13
    return tuple(int(extent) for extent in shape)


def random_case(rng, name):
    ndim = int(rng.integers(1, 5))
    shape = [int(s) for s in rng.integers(1, 14 if ndim <= 2 else 8, ndim)]
    if ndim > 2 and rng.random() < 0.2:
        shape[rng.integers(ndim)] = 13
    shape = tuple(shape)
    dtype = DTYPES[rng.integers(len(DTYPES))]
    if name == "morphological_gradient" and dtype == np.bool_:
        dtype = np.uint8  # numpy refuses to subtract bools, in scipy's as in ours
    image = random_image(rng, shape, dtype)
    fshape = footprint_shape(rng, ndim)
    mode = MODES[rng.integers(len(MODES))]
    if mode in ("reflect", "grid-mirror"):
        # Past twice an axis' length scipy's n-dimensional path leaves the
        # reflect pattern (test_ndimage_cases shows it); stay within it.
        fshape = tuple(min(e, 2 * n) for e, n in zip(fshape, shape))
    kwargs = {}
    separable = False
    if name in SUMS:
        weights = np.round(rng.random(fshape) * 4 - 2, 2)
        weights[rng.random(fshape) < 0.3] = 0
        kwargs["weights"] = weights
    else:
        form = rng.integers(3)
        if form == 0 or (form == 2 and name in FILTERS + RANKS):
            # A scalar size stays within the reflect pattern on every axis.
            scalar = min(fshape) if mode in ("reflect", "grid-mirror") else fshape[0]
            kwargs["size"] = fshape if rng.random() < 0.8 else scalar
            separable = True
        elif form == 1:
            footprint = rng.random(fshape) < 0.6
            footprint.flat[rng.integers(footprint.size)] = True
            kwargs["footprint"] = footprint
            separable = bool(footprint.all())
        else:
            kwargs["structure"] = np.round(rng.random(fshape) * 10 - 5)
    if separable and rng.random() < 0.3:
        kwargs["mode"] = [MODES[i] for i in rng.integers(len(MODES), size=ndim)]
    else:
        kwargs["mode"] = mode
    if dtype == np.bool_:
        cval = float(rng.integers(2))  # scipy stores other values in bool bytes as they are
    elif np.dtype(dtype).itemsize == 8 and np.dtype(dtype).kind in "iu":
        cval = float(rng.integers(0, 50))  # scipy's doubles round 64-bit integers
    else:
        cval = float(rng.choice([rng.integers(-3, 50), 2.5, -200, 300, 70000]))
    kwargs["cval"] = cval
    if "size" in kwargs and np.isscalar(kwargs["size"]):
        extents = [kwargs["size"]] * ndim
    else:
        extents = list(fshape)
    origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in extents]
    kwargs["origin"] = origin if rng.random() < 0.8 or len(set(origin)) > 1 else origin[0]
    wide_integers = np.dtype(dtype).kind in "iu" and np.dtype(dtype).itemsize == 8
    if rng.random() < 0.2 and not wide_integers:
        kwargs["output"] = np.float64
    return image, kwargs


def same(name, expected, actual):
    if expected.dtype != actual.dtype or expected.shape != actual.shape:
        return False
    if name in SUMS and expected.dtype.kind == "f":
        return np.allclose(expected, actual, rtol=1e-12, atol=1e-9)
    if name in SUMS:
        # Integer outputs truncate the sum: a reassociated sum may land one
        # the other side of an integer.
        return np.all(np.abs(expected.astype(float) - actual.astype(float)) <= 1)
    if expected.dtype == np.bool_:
        # Structure values leave scipy's integer bytes (255, 2) in bool images.
        return np.array_equal(expected.view(np.uint8), actual.view(np.uint8))
    return np.array_equal(expected, actual)


@pytest.mark.parametrize("name", MORPHOLOGY + FILTERS + SUMS)
def test_random_cases_match_scipy(name, rng):
    for _ in range(CASES):
        image, kwargs = random_case(rng, name)
        threads = int(rng.choice([1, 4]))
        call = reproducer("ndimage", name, image, kwargs) + f"  # threads={threads}"
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            expected = getattr(scipy_ndimage, name)(image, **kwargs)
            actual = getattr(ndimage, name)(image, **kwargs, threads=threads)
        assert same(name, expected, actual), call


@pytest.mark.parametrize("name", MORPHOLOGY + FILTERS + SUMS + RANKS)
def test_every_mode_and_dtype_with_an_even_footprint(name, rng):
    """The full grid that random cases only sample: an even, holed footprint
    off its centre, every mode, every dtype."""
    footprint = np.array([[1, 0, 1, 1], [1, 1, 0, 1]], bool)
    for dtype in DTYPES:
        if name == "morphological_gradient" and dtype == np.bool_:
            continue
        image = random_image(rng, (5, 7), dtype)
        for mode in MODES:
            if name in SUMS:
                kwargs = {"weights": np.where(footprint, 1.5, 0.0) - 0.25}
            else:
                kwargs = {"footprint": footprint}
            kwargs.update(mode=mode, cval=1.0, origin=(-1, 1))
            kwargs.update(MIDDLE_RANKS.get(name, {}))
            expected = getattr(scipy_ndimage, name)(image, **kwargs)
            actual = getattr(ndimage, name)(image, **kwargs)
            assert same(name, expected, actual), reproducer("ndimage", name, image, kwargs)


def random_rank(rng, name, image, kwargs):
    """The rank or percentile argument, over the footprint's count n: every
    rank in [-n, n), percentiles fractional and at the ends."""
    if name == "median_filter":
        return {}
    if "footprint" in kwargs:
        count = int(np.count_nonzero(kwargs["footprint"]))
    else:
        count = int(np.prod(np.broadcast_to(kwargs["size"], (image.ndim,))))
    if name == "rank_filter":
        return {"rank": int(rng.integers(-count, count))}
    return {"percentile": float(rng.choice([rng.uniform(-100, 100), 0.0, 100.0, -100.0, 50.0]))}


def outcome(function, image, kwargs):
    """function's result, or the type of the exception it raises."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return function(image, **kwargs)
        except Exception as error:  # noqa: BLE001 - the type is compared
            return type(error)


@pytest.mark.parametrize("name", RANKS)
def test_rank_filters_match_scipy(name, rng):
    """A mode per axis is refused by scipy except where the rank is an
    extreme (its minimum and maximum filters take it): the same raises."""
    for _ in range(CASES):
        image, kwargs = random_case(rng, name)
        kwargs.update(random_rank(rng, name, image, kwargs))
        if rng.random() < 0.2 and "output" not in kwargs:
            # Another dtype out, narrower ones included: scipy casts each
            # selected double as C does. Not bool (scipy keeps raw bytes)
            # nor uint64 (a negative double's cast to it is undefined in C,
            # and scipy's box passes and numpy's casts settle it apart).
            kwargs["output"] = OUTPUT_DTYPES[rng.integers(len(OUTPUT_DTYPES))]
        threads = int(rng.choice([1, 4]))
        call = reproducer("ndimage", name, image, kwargs) + f"  # threads={threads}"
        expected = outcome(getattr(scipy_ndimage, name), image, kwargs)
        actual = outcome(functools.partial(getattr(ndimage, name), threads=threads), image,
                         kwargs)
        if isinstance(expected, type):
            assert actual is expected, call
        else:
            assert not isinstance(actual, type), f"{call} raised {actual.__name__}"
            assert same(name, expected, actual), call
