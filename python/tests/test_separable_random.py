"""The separable and one-axis filters against scipy.ndimage on random
cases: 1 to 4 dimensions, every mode (one per axis where scipy takes a
sequence), dtype, output dtype, axis, origin and Gaussian order 0 to 3;
results must be equal to the bit, and threads 1 to 4 give the same bytes.
A failure prints the call that reproduces it."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image, reproducer

MODES = ["reflect", "constant", "nearest", "mirror", "wrap", "grid-wrap", "grid-constant",
         "grid-mirror"]
DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
          np.uint64, np.float32, np.float64]
OUTPUT_DTYPES = [np.int8, np.uint8, np.int16, np.int32, np.int64, np.float32, np.float64]
ONE_AXIS = ["correlate1d", "convolve1d", "uniform_filter1d", "gaussian_filter1d",
            "minimum_filter1d", "maximum_filter1d"]
ALL_AXES = ["uniform_filter", "gaussian_filter", "sobel", "prewitt", "laplace",
            "gaussian_laplace", "gaussian_gradient_magnitude"]
CASES = 150


def random_case(rng, name):
    ndim = int(rng.integers(1, 5))
    shape = tuple(int(s) for s in rng.integers(1, 14 if ndim <= 2 else 7, ndim))
    dtype = DTYPES[rng.integers(len(DTYPES))]
    image = random_image(rng, shape, dtype)
    axis = int(rng.integers(-ndim, ndim))
    mode = MODES[rng.integers(len(MODES))]
    kwargs = {}
    if name in ("correlate1d", "convolve1d"):
        kwargs["weights"] = np.round(rng.random(int(rng.integers(1, 8))) * 4 - 2, 2)
        if rng.random() < 0.3:  # symmetric and antisymmetric kernels take scipy's other sums
            half = kwargs["weights"][: len(kwargs["weights"]) // 2 + 1]
            sign = 1 if rng.random() < 0.5 else -1
            kwargs["weights"] = np.concatenate([half, sign * half[-2::-1]])
        extent = len(kwargs["weights"])
    elif name in ("uniform_filter1d", "minimum_filter1d", "maximum_filter1d"):
        extent = int(rng.integers(1, 9))
        kwargs["size"] = extent
    elif name == "gaussian_filter1d":
        kwargs["sigma"] = float(rng.random() * 3)
        kwargs["order"] = int(rng.integers(0, 4))
        extent = 1
    if name in ONE_AXIS:
        kwargs["axis"] = axis
        if name != "gaussian_filter1d":
            kwargs["origin"] = int(rng.integers(-(extent // 2), (extent - 1) // 2 + 1))
        kwargs["mode"] = mode
    else:
        kwargs["mode"] = [MODES[i] for i in rng.integers(len(MODES), size=ndim)] \
            if rng.random() < 0.3 else mode
        if name == "uniform_filter":
            sizes = [int(s) for s in rng.integers(1, 8, ndim)]
            kwargs["size"] = sizes
            kwargs["origin"] = [int(rng.integers(-(s // 2), (s - 1) // 2 + 1)) for s in sizes]
        elif name == "gaussian_filter":
            kwargs["sigma"] = [float(s) for s in rng.random(ndim) * 2.5]
            kwargs["order"] = [int(o) for o in rng.integers(0, 4, ndim)]
            if rng.random() < 0.3:
                kwargs["radius"] = [int(r) for r in rng.integers(0, 5, ndim)]
            else:
                kwargs["truncate"] = float(rng.choice([4.0, 2.5, 1.0]))
        elif name in ("gaussian_laplace", "gaussian_gradient_magnitude"):
            kwargs["sigma"] = float(0.3 + rng.random() * 2)
        elif name in ("sobel", "prewitt"):
            kwargs["axis"] = axis
    if rng.random() < 0.5:
        kwargs["cval"] = float(np.round(rng.random() * 300 - 150, 1))
    if rng.random() < 0.4 and name not in ("minimum_filter1d", "maximum_filter1d"):
        kwargs["output"] = OUTPUT_DTYPES[rng.integers(len(OUTPUT_DTYPES))]
    return image, kwargs




def as_bool_values(expected):
    """scipy leaves a C cast's low byte in a bool (255 for a sum of -1, 44
    for a cval of 300); ours hold True."""
    return expected.view(np.uint8) != 0 if expected.dtype == np.bool_ else expected


@pytest.mark.parametrize("name", ONE_AXIS + ALL_AXES)
def test_equals_scipy_on_random_cases(name, rng):
    for _ in range(CASES):
        image, kwargs = random_case(rng, name)
        with np.errstate(all="ignore"):
            expected = getattr(scipy_ndimage, name)(image, **kwargs)
            got = getattr(ndimage, name)(image, **kwargs, threads=int(rng.integers(1, 5)))
        call = reproducer("ndimage", name, image, kwargs)
        assert got.dtype == expected.dtype, call
        assert got.tobytes() == as_bool_values(expected).tobytes(), call


@pytest.mark.parametrize("name", ["uniform_filter1d", "minimum_filter1d", "maximum_filter1d",
                                  "correlate1d"])
def test_sixteen_lines_at_once_equal_scipy(name, rng):
    """Images wide enough that lines go sixteen at a time through the vector
    transpositions along every axis, with ragged ends, in C and Fortran
    order and reversed along the contiguous axis or across it."""
    for _ in range(30):
        ndim = int(rng.integers(2, 4))
        shape = tuple(int(s) for s in rng.integers(16, 150 if ndim == 2 else 40, ndim))
        dtype = [np.uint8, np.uint16, np.int16, np.float32, np.float64][rng.integers(5)]
        image = random_image(rng, shape, dtype)
        image = [image, np.asfortranarray(image), image[..., ::-1], image[::-1]][rng.integers(4)]
        size = int(rng.choice([3, 6, 15, 70, 127]))
        kwargs = {"axis": int(rng.integers(ndim)), "mode": MODES[rng.integers(len(MODES))],
                  "cval": float(rng.choice([0.0, 3.5, -300.0, 300.0]))}
        if name == "correlate1d":
            kwargs["weights"] = np.round(rng.random(size % 17) * 4 - 2, 2)
        else:
            kwargs["size"] = size
            kwargs["origin"] = int(rng.integers(-(size // 2), (size - 1) // 2 + 1))
        if rng.random() < 0.3 and name in ("uniform_filter1d", "correlate1d"):
            kwargs["output"] = OUTPUT_DTYPES[rng.integers(len(OUTPUT_DTYPES))]
        expected = getattr(scipy_ndimage, name)(image, **kwargs)
        got = getattr(ndimage, name)(image, **kwargs, threads=int(rng.integers(1, 5)))
        assert got.tobytes() == expected.tobytes(), reproducer("ndimage", name, image, kwargs)


@pytest.mark.parametrize("name", ["gaussian_filter", "uniform_filter", "sobel"])
def test_threads_give_the_same_bytes(name, rng):
    image = random_image(rng, (40, 33, 17), np.float32)
    kwargs = {"gaussian_filter": {"sigma": 2.0}, "uniform_filter": {"size": 7},
              "sobel": {"axis": 1}}[name]
    one = getattr(ndimage, name)(image, **kwargs, threads=1)
    for threads in (2, 3, 4):
        assert getattr(ndimage, name)(image, **kwargs, threads=threads).tobytes() == one.tobytes()


def test_in_place_strided_and_complex_calls_equal_scipys(rng):
    image = random_image(rng, (12, 15), np.float64)
    ours, theirs = image.copy(), image.copy()
    ndimage.gaussian_filter(ours, 1.5, output=ours)
    scipy_ndimage.gaussian_filter(theirs, 1.5, output=theirs)
    assert ours.tobytes() == theirs.tobytes()
    strided = image[::2, ::-3]
    assert np.array_equal(ndimage.uniform_filter(strided, 3), scipy_ndimage.uniform_filter(strided, 3))
    cplx = image + 1j * image[::-1]
    for name, args in [("correlate1d", ([1, 2j, 3],)), ("uniform_filter", (3,)),
                       ("gaussian_filter", (1.0,)), ("convolve1d", ([1j, 2],))]:
        np.testing.assert_array_equal(getattr(ndimage, name)(cplx, *args),
                                      getattr(scipy_ndimage, name)(cplx, *args))


@pytest.mark.parametrize("call, error", [
    (lambda f: f.correlate1d(np.ones(3), []), RuntimeError),
    (lambda f: f.correlate1d(np.ones(3), [1, 2], origin=1), ValueError),
    (lambda f: f.correlate1d(np.ones(3), [1, 2], axis=1), np.AxisError),
    (lambda f: f.uniform_filter1d(np.ones(3), 0), RuntimeError),
    (lambda f: f.uniform_filter(np.ones(3), 3, origin=2), ValueError),
    (lambda f: f.uniform_filter(np.ones((3, 3)), [3]), RuntimeError),
    (lambda f: f.gaussian_filter(np.ones(3), 1, mode="bogus"), RuntimeError),
    (lambda f: f.gaussian_filter1d(np.ones(3), 1, order=-1), ValueError),
    (lambda f: f.gaussian_filter1d(np.ones(3), 1, radius=-1), ValueError),
    (lambda f: f.gaussian_filter(np.ones(3, np.float16), 1), RuntimeError),
    (lambda f: f.minimum_filter1d(np.ones(3, complex), 2), TypeError),
    (lambda f: f.maximum_filter1d(np.ones(3), 2, origin=1), ValueError),
    (lambda f: f.sobel(np.ones((3, 3)), axis=2), np.AxisError),
    (lambda f: f.correlate1d(np.ones(3), [1.0], output=np.ones(4)), RuntimeError),
])
def test_errors_are_scipys(call, error):
    with pytest.raises(error):
        call(scipy_ndimage)
    with pytest.raises(error):
        call(ndimage)


@pytest.mark.parametrize("name", ["grey_erosion", "grey_dilation", "minimum_filter",
                                  "maximum_filter"])
def test_long_boxes_along_lines_equal_scipy(name, rng):
    """Boxes long enough to go along lines, with every mode, even and odd
    extents, origins, cvals beyond the dtype and another output dtype."""
    for _ in range(40):
        ndim = int(rng.integers(1, 4))
        shape = [int(s) for s in rng.integers(1, 90 if ndim == 1 else 12, ndim)]
        if ndim > 1 and rng.random() < 0.5:  # past the sixteen lines filtered at once
            shape[rng.integers(ndim)] = int(rng.integers(17, 40))
        shape = tuple(shape)
        dtype = DTYPES[rng.integers(len(DTYPES))]
        image = random_image(rng, shape, dtype)
        size = [int(s) for s in rng.integers(1, 5, ndim)]
        size[rng.integers(ndim)] = int(rng.integers(24, 130))
        kwargs = {"size": size, "mode": MODES[rng.integers(len(MODES))],
                  "origin": [int(rng.integers(-(s // 2), (s - 1) // 2 + 1)) for s in size],
                  "cval": float(rng.choice([0.0, 3.5, -300.0, 300.0]))}
        if rng.random() < 0.3:
            kwargs["output"] = OUTPUT_DTYPES[rng.integers(len(OUTPUT_DTYPES))]
        expected = getattr(scipy_ndimage, name)(image, **kwargs)
        got = getattr(ndimage, name)(image, **kwargs, threads=int(rng.integers(1, 5)))
        assert got.tobytes() == as_bool_values(expected).tobytes(), \
            reproducer("ndimage", name, image, kwargs)
