"""Hand cases of the drop-in functions that random cases rarely reach:
empty and size-1 arrays, strided and reversed views, output arguments,
argument errors and their exception types, structures, and scipy's own
departures."""

import warnings

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image

GREY = ["grey_erosion", "grey_dilation", "grey_opening", "grey_closing", "white_tophat",
        "black_tophat", "morphological_gradient", "minimum_filter", "maximum_filter",
        "median_filter"]
FOOTPRINT = np.array([[1, 0, 1], [1, 1, 0]], bool)
WEIGHTS = np.array([[0.5, -1.0], [2.0, 0.25], [0.0, 1.5]])


def both(name, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return (getattr(scipy_ndimage, name)(*args, **kwargs),
                getattr(ndimage, name)(*args, **kwargs))


def assert_same(expected, actual):
    assert actual.dtype == expected.dtype
    np.testing.assert_array_equal(actual, expected)


@pytest.mark.parametrize("name", GREY)
@pytest.mark.parametrize("shape", [(0,), (0, 4), (3, 0, 2), (1,), (1, 1), (1, 7), (5, 1, 1)])
def test_empty_and_size_one_axes(name, shape, rng):
    image = random_image(rng, shape, np.int16)
    footprint = np.ones((2,) * len(shape), bool)
    footprint.flat[0] = False
    assert_same(*both(name, image, size=3, mode="nearest"))
    assert_same(*both(name, image, footprint=footprint, mode="constant", cval=9))


@pytest.mark.parametrize("name", ["correlate", "convolve"])
@pytest.mark.parametrize("shape", [(0, 3), (1, 1), (1, 6), (4, 1)])
def test_weighted_sums_of_empty_and_thin_images(name, shape, rng):
    image = random_image(rng, shape, np.float64)
    expected, actual = both(name, image, WEIGHTS, mode="mirror")
    np.testing.assert_allclose(actual, expected, rtol=1e-12, atol=1e-12)


def strided_views(base):
    return {
        "fortran": np.asfortranarray(base),
        "every other": np.ascontiguousarray(np.repeat(base, 2, axis=1))[:, ::2],
        "reversed": base[::-1, ::-1].copy()[::-1, ::-1],
        "negative": np.ascontiguousarray(base[::-1])[::-1],
        "transposed": np.ascontiguousarray(base.T).T,
        "byte-swapped": base.astype(base.dtype.newbyteorder("S")),
    }


@pytest.mark.parametrize("name", GREY + ["correlate", "convolve"])
def test_strided_inputs_give_their_contiguous_copies_results(name, rng):
    base = random_image(rng, (7, 9), np.float32)
    arguments = {"weights": WEIGHTS} if name in ("correlate", "convolve") else {
        "footprint": FOOTPRINT}
    expected = getattr(ndimage, name)(base, mode="wrap", **arguments)
    for label, view in strided_views(base).items():
        assert np.array_equal(view, base)
        actual = getattr(ndimage, name)(view, mode="wrap", **arguments)
        np.testing.assert_array_equal(actual, expected, err_msg=label)


def unaligned(array):
    """A contiguous copy of array one byte off its element alignment, as
    arrays unpickled from a buffer (a dask worker's chunks) can be."""
    buffer = np.empty(array.nbytes + 1, np.uint8)
    copy = buffer[1:].view(array.dtype).reshape(array.shape)
    copy[...] = array
    assert not copy.flags.aligned
    return copy


@pytest.mark.parametrize("name, arguments", [
    ("grey_erosion", {"footprint": FOOTPRINT, "structure": WEIGHTS.T}),
    ("grey_dilation", {"size": 3}),
    ("correlate", {"weights": WEIGHTS}),
])
def test_unaligned_images_and_weights(name, rng, arguments):
    image = random_image(rng, (6, 5), np.float64)
    expected = getattr(ndimage, name)(image, **arguments)
    arguments = {key: unaligned(value) if key in ("structure", "weights") else value
                 for key, value in arguments.items()}
    np.testing.assert_array_equal(getattr(ndimage, name)(unaligned(image), **arguments),
                                  expected)


@pytest.mark.parametrize("name", ["grey_erosion", "grey_dilation", "correlate", "median_filter"])
def test_output_arrays_strided_or_the_input_itself(name, rng):
    image = random_image(rng, (6, 8), np.float64)
    arguments = {"weights": WEIGHTS} if name == "correlate" else {"footprint": FOOTPRINT}
    expected = getattr(scipy_ndimage, name)(image, **arguments)
    into = np.zeros((8, 6)).T
    assert getattr(ndimage, name)(image, output=into, **arguments) is into
    np.testing.assert_array_equal(into, expected)
    in_place = image.copy()
    getattr(ndimage, name)(in_place, output=in_place, **arguments)
    np.testing.assert_array_equal(in_place, expected)
    for output in (np.int32, "float32", np.dtype(np.uint16), np.dtype(">f8")):
        assert_same(*both(name, image * 10, output=output, **arguments))


@pytest.mark.parametrize("threads", [0, 1, 4, 64])
def test_threads_do_not_change_results(threads, rng):
    image = random_image(rng, (40, 3, 17), np.uint8)
    expected = scipy_ndimage.grey_closing(image, footprint=np.ones((3, 2, 4)), mode="mirror")
    actual = ndimage.grey_closing(image, footprint=np.ones((3, 2, 4)), mode="mirror",
                                  threads=threads)
    assert_same(expected, actual)


ERRORS = [
    ("grey_erosion", {}, ValueError),
    ("minimum_filter", {}, RuntimeError),
    ("grey_erosion", {"size": 3, "origin": 2}, ValueError),
    ("grey_dilation", {"footprint": FOOTPRINT, "origin": (1, 0)}, ValueError),
    ("grey_erosion", {"footprint": np.zeros((2, 2))}, ValueError),
    ("grey_erosion", {"size": 3, "mode": "edge"}, RuntimeError),
    ("grey_erosion", {"footprint": FOOTPRINT, "mode": ["wrap", "wrap"]}, RuntimeError),
    ("grey_erosion", {"size": (3, 3, 3)}, RuntimeError),
    ("grey_erosion", {"footprint": np.ones((2, 1, 2))}, RuntimeError),
    ("grey_erosion", {"size": 3, "output": np.zeros((2, 2))}, RuntimeError),
    ("maximum_filter", {"size": 2, "origin": -2}, ValueError),
    ("correlate", {"weights": np.ones((2, 2)), "origin": 1}, ValueError),
    ("convolve", {"weights": np.ones(3)}, RuntimeError),
    ("correlate", {"weights": np.ones((2, 2)), "mode": ["wrap", "wrap"]}, RuntimeError),
    ("correlate", {"weights": np.ones((2, 2)), "mode": "edge"}, RuntimeError),
]


@pytest.mark.parametrize("name, kwargs, error", ERRORS)
def test_bad_arguments_raise_what_scipy_raises(name, kwargs, error):
    image = np.arange(20.0).reshape(4, 5)
    for module in (scipy_ndimage, ndimage):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with pytest.raises(error):
                getattr(module, name)(image, **kwargs)


@pytest.mark.parametrize("dtype, error", [(np.float16, RuntimeError), (np.longdouble, RuntimeError),
                                          (np.complex128, TypeError)])
def test_unsupported_dtypes_raise_what_scipy_raises(dtype, error):
    image = np.ones((3, 3), dtype)
    for module in (scipy_ndimage, ndimage):
        with pytest.raises(error):
            module.minimum_filter(image, size=2)


def test_bad_thread_counts_are_refused():
    with pytest.raises(ValueError):
        ndimage.grey_erosion(np.ones(3), size=2, threads=-1)
    with pytest.raises(TypeError):
        ndimage.correlate(np.ones(3), [1.0], threads=1.5)


def test_size_with_footprint_warns_as_scipy_does():
    with pytest.warns(UserWarning, match="ignoring size"):
        ndimage.grey_erosion(np.ones((3, 3)), size=2, footprint=FOOTPRINT)


def test_bool_images_take_exclusive_or_in_the_top_hats(rng):
    image = rng.random((9, 8)) < 0.5
    for name in ("white_tophat", "black_tophat", "grey_opening", "minimum_filter"):
        assert_same(*both(name, image, footprint=FOOTPRINT))
    for module in (scipy_ndimage, ndimage):
        with pytest.raises(TypeError):
            module.morphological_gradient(image, size=2)


@pytest.mark.parametrize("dtype", [np.complex128, np.complex64])
def test_complex_sums_from_real_ones(dtype, rng):
    image = (rng.random((5, 6)) + 1j * rng.random((5, 6))).astype(dtype)
    weights = WEIGHTS + 1j * WEIGHTS[::-1]
    for name in ("correlate", "convolve"):
        for w in (weights, WEIGHTS):
            expected, actual = both(name, image, w, mode="constant", cval=1 + 2j)
            assert actual.dtype == expected.dtype
            np.testing.assert_allclose(actual, expected, rtol=1e-6)
    expected, actual = both("correlate", image.real.copy(), weights)
    np.testing.assert_allclose(actual, expected, rtol=1e-12)


def test_bool_outputs_of_weighted_sums_are_the_low_byte_of_the_truncated_sum():
    image = np.array([[0.0, 1.0, 0.0], [2.0, -2.0, 0.0]])
    assert_same(*both("correlate", image, [[1.0, 1.0]], output=bool))
    sums = np.array([0.5, -0.99, 1.0, -1.0, 255.5, 256.0, 257.0, 3e9, np.nan, np.inf])
    assert_same(*both("correlate", sums, [1.0], output=bool))
    assert_same(*both("convolve", sums > 1, [0.5, 0.25]))


@pytest.mark.parametrize("rank", range(0, 5))
@pytest.mark.parametrize("connectivity", [-1, 0, 1, 2, 3, 4, 5, 1.5, np.inf, np.nan, 2**70])
def test_generate_binary_structure(rank, connectivity):
    assert_same(scipy_ndimage.generate_binary_structure(rank, connectivity),
                ndimage.generate_binary_structure(rank, connectivity))


@pytest.mark.parametrize("iterations", [0, 1, 2, 3])
def test_iterate_structure(iterations, rng):
    structures = [scipy_ndimage.generate_binary_structure(2, 1),
                  scipy_ndimage.generate_binary_structure(3, 2),
                  rng.random((2, 4)) < 0.6, np.zeros((3, 3)), np.array([1, 0, 1])]
    for structure in structures:
        assert_same(scipy_ndimage.iterate_structure(structure, iterations),
                    ndimage.iterate_structure(structure, iterations))
        expected = scipy_ndimage.iterate_structure(structure, iterations, origin=-1)
        actual = ndimage.iterate_structure(structure, iterations, origin=-1)
        if iterations < 2:
            assert_same(expected, actual)
        else:
            assert_same(expected[0], actual[0])
            assert expected[1] == actual[1]


def test_long_reflect_footprints_keep_the_reflect_pattern():
    # scipy 1.10's n-dimensional path, a footprint reaching 12 rows up an
    # axis of 2 in reflect mode, returns values from outside the image
    # (tiny denormals here: it reads past its buffer). We keep the pattern.
    image = np.array([[391.0, 937.0, 810.0], [966.0, 952.0, 571.0]])
    footprint = np.zeros((13, 1), bool)
    footprint[[0, 12], 0] = True
    padded = np.pad(image, ((12, 0), (0, 0)), mode="symmetric")
    expected = np.minimum(padded[:2], image)  # rows x - 12 and x
    np.testing.assert_array_equal(
        ndimage.grey_erosion(image, footprint=footprint, origin=(6, 0)), expected)


SMALL_CALLS = [
    ("minimum_filter", (np.array(5.0),), {"size": 3}),
    ("grey_erosion", (np.array(5, np.uint8),), {"footprint": np.array(True)}),
    ("correlate", (np.array(5.0), np.array(2.0)), {}),
    ("convolve", (np.array(3, np.int16), np.array(-2.0)), {"output": np.float32}),
    ("grey_erosion", ([[1, 2], [3, 4]],), {"size": 2}),
    ("correlate", ([1, 2, 3], [1, 1]), {}),
    ("maximum_filter", (np.arange(5),), {"size": 0}),
    ("minimum_filter", (np.arange(6).reshape(2, 3),), {"size": 2.0}),
    ("maximum_filter", (np.arange(6).reshape(2, 3),), {"size": (2.5, 1)}),
    ("grey_erosion", (np.arange(6).reshape(2, 3),), {"structure": np.ones((2, 2)),
                                                     "footprint": np.ones((2, 2))}),
]


@pytest.mark.parametrize("name, args, kwargs", SMALL_CALLS)
def test_scalars_lists_and_fractional_sizes(name, args, kwargs):
    assert_same(*both(name, *args, **kwargs))


@pytest.mark.parametrize("name", ["grey_erosion", "grey_dilation", "grey_opening", "grey_closing",
                                  "white_tophat", "black_tophat"])
@pytest.mark.parametrize("structure", [np.ones((3, 3), bool), [[0, 2.5, 1], [1, -1, 0.5]]])
@pytest.mark.parametrize("output", [None, np.float64, np.int16])
def test_bool_images_with_structure_values_keep_scipys_bytes(name, structure, output):
    # scipy computes a bool image's terms as integers and stores the extreme's
    # low byte: erosions hold 255, dilations 2, which the top-hats then xor;
    # another output gets the extreme unrounded (1.5, -1, 256).
    image = np.random.default_rng(5).random((7, 9)) > 0.4
    theirs, ours = both(name, image, structure=structure, mode="constant", cval=1, output=output)
    if theirs.dtype == np.bool_:
        theirs, ours = theirs.view(np.uint8), ours.view(np.uint8)
    assert_same(theirs, ours)


def test_what_the_operations_lack_raises_not_implemented():
    image = np.arange(12.0, dtype=np.float32).reshape(3, 4)
    with pytest.raises(NotImplementedError):
        ndimage.minimum_filter(image.astype(np.uint8), size=3, mode="constant", cval=np.nan)
