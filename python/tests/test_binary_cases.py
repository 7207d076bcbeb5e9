"""Hand cases of label and the binary morphology that random cases rarely
reach: scipy's crashing cases (checked against a model, never by calling
scipy), empty, 0-d and size-1 arrays, strided, Fortran-ordered and reversed
inputs, output arguments, and the argument errors with scipy's exception
types."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from binary_model import iterated
from conftest import random_image

MORPHOLOGY = ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing",
              "binary_propagation", "binary_fill_holes"]
STRUCTURE = np.array([[1, 0, 1, 1], [0, 1, 1, 0]], bool)  # even, holed


@pytest.mark.parametrize("brute_force", [False, True])
@pytest.mark.parametrize("threads", [1, 4])
@pytest.mark.parametrize("structure", ["full", "random"])
def test_scipy_crash_case_against_the_model(brute_force, threads, structure, rng):
    """scipy 1.10's repeats that follow changed pixels write outside their
    buffers on this dilation."""
    image = rng.random((8, 2, 13)) < 0.3
    footprint = np.ones((4, 4, 4), bool)
    if structure == "random":
        footprint = rng.random((4, 4, 4)) < 0.5
        footprint[2, 0, 2] = True  # the centre the origin picks
    kwargs = dict(iterations=2, border_value=1, origin=(0, -2, 0))
    expected = iterated(image, footprint, kwargs["origin"], 1, True, 2)
    actual = ndimage.binary_dilation(image, footprint, brute_force=brute_force, threads=threads,
                                     **kwargs)
    np.testing.assert_array_equal(actual, expected)


def test_the_model_agrees_with_scipy(rng):
    """The stand-in for scipy, checked on random cases scipy computes safely
    (its brute-force repeats)."""
    for _ in range(40):
        shape = tuple(int(s) for s in rng.integers(1, 8, int(rng.integers(1, 4))))
        image = rng.random(shape) < 0.5
        mask = rng.random(shape) < 0.7
        structure = rng.random(tuple(int(e) for e in rng.integers(1, 5, len(shape)))) < 0.6
        origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in structure.shape]
        border_value, dilation = int(rng.integers(2)), bool(rng.integers(2))
        iterations = int(rng.integers(1, 4))
        peer = scipy_ndimage.binary_dilation if dilation else scipy_ndimage.binary_erosion
        expected = peer(image, structure, iterations, mask, border_value=border_value,
                        origin=origin, brute_force=True)
        model = iterated(image, structure, origin, border_value, dilation, iterations, mask)
        np.testing.assert_array_equal(model, expected)


@pytest.mark.parametrize("name", MORPHOLOGY)
@pytest.mark.parametrize("value", [0, 3])
@pytest.mark.parametrize("iterations", [1, 2, -1])
def test_0d_arrays(name, value, iterations):
    """scipy 1.10 dies of a division by zero on a 0-d array whenever it
    repeats (fill_holes and propagation always do). The only structure of a
    0-d array is its centre: every pass leaves the pixel's truth, and the
    outside never reaches the pixel, which is therefore a hole."""
    kwargs = {} if name in ("binary_propagation", "binary_fill_holes") else {
        "iterations": iterations}
    actual = getattr(ndimage, name)(np.array(value), **kwargs)
    assert actual.shape == () and actual.dtype == np.bool_
    assert actual.item() is (True if name == "binary_fill_holes" else bool(value))


def test_repeats_that_cycle_raise_instead_of_looping():
    # Without its centre, [1, 0, 1] moves a pixel's truth to both neighbors:
    # the odd and even pixels swap for ever (scipy never returns).
    with pytest.raises(RuntimeError):
        ndimage.binary_dilation(np.eye(1, 6, dtype=bool)[0], [1, 0, 1], iterations=-1)


@pytest.mark.parametrize("name", MORPHOLOGY + ["label"])
@pytest.mark.parametrize("shape", [(0,), (0, 4), (3, 0, 2), (1,), (1, 1), (1, 7), (5, 1, 1)])
def test_empty_and_size_one_axes(name, shape, rng):
    image = random_image(rng, shape, np.uint8)
    expected = getattr(scipy_ndimage, name)(image)
    actual = getattr(ndimage, name)(image)
    if name == "label":
        assert actual[1] == expected[1]
        expected, actual = expected[0], actual[0]
    assert actual.dtype == expected.dtype and actual.shape == expected.shape
    np.testing.assert_array_equal(actual, expected)


def layouts(base):
    return {
        "fortran": np.asfortranarray(base),
        "every other": np.repeat(base, 2, axis=1)[:, ::2],
        "reversed": base[::-1, ::-1].copy()[::-1, ::-1],
        "negative rows": np.ascontiguousarray(base[::-1])[::-1],
        "transposed": np.ascontiguousarray(base.T).T,
        "byte-swapped": base.astype(base.dtype.newbyteorder("S")),
    }


@pytest.mark.parametrize("name", MORPHOLOGY + ["label"])
def test_strided_inputs_and_masks_give_their_contiguous_copies_results(name, rng):
    base = random_image(rng, (7, 9), np.int16)
    base[rng.random(base.shape) < 0.4] = 0
    mask = rng.random(base.shape) < 0.7
    kwargs = {} if name in ("label", "binary_fill_holes") else {"mask": mask}
    expected = getattr(ndimage, name)(base, **kwargs)
    for layout, view in layouts(base).items():
        assert np.array_equal(view, base)
        if "mask" in kwargs:
            kwargs["mask"] = layouts(mask)[layout] if layout != "byte-swapped" else mask
        actual = getattr(ndimage, name)(view, **kwargs, threads=4)
        if name == "label":
            assert actual[1] == expected[1], layout
            actual, expected_labels = actual[0], expected[0]
        else:
            expected_labels = expected
        np.testing.assert_array_equal(actual, expected_labels, err_msg=layout)


@pytest.mark.parametrize("name", MORPHOLOGY)
@pytest.mark.parametrize("into", ["strided", "the input", "int32", "byte-swapped", "dtype"])
def test_outputs(name, into, rng):
    image = rng.random((6, 8)) < 0.6
    expected = getattr(scipy_ndimage, name)(image.copy())
    if into == "dtype":
        # scipy ignores a dtype as the output of its binary morphology.
        actual = getattr(ndimage, name)(image, output=np.float32)
        assert actual.dtype == np.bool_
        np.testing.assert_array_equal(actual, expected)
        return
    output = {"strided": np.zeros((8, 6), bool).T, "the input": image,
              "int32": np.zeros(image.shape, np.int32),
              "byte-swapped": np.zeros(image.shape, ">i2")}[into]
    returned = getattr(ndimage, name)(image, output=output)
    assert returned is (None if name == "binary_fill_holes" else output)
    np.testing.assert_array_equal(output, expected)


@pytest.mark.parametrize("value", [0, 7])
def test_label_of_a_0d_array(value):
    assert ndimage.label(np.array(value)) == scipy_ndimage.label(np.array(value))


@pytest.mark.parametrize("output", ["given", "into the input"])
def test_label_into_an_array_returns_the_count(output, rng):
    image = (rng.random((9, 11)) < 0.5).astype(np.int64)
    expected, count = scipy_ndimage.label(image)
    into = image if output == "into the input" else np.zeros(image.shape, np.uint16)[::-1]
    assert ndimage.label(image, output=into) == count
    np.testing.assert_array_equal(into, expected)


def test_label_counts_at_the_edge_of_the_output_dtype():
    image = np.zeros(2 * 256, np.uint8)
    image[::2] = 1
    labels, count = ndimage.label(image[:-2], output=np.uint8)  # 255 components
    assert count == 255 and labels.max() == 255
    with pytest.raises(RuntimeError, match="insufficient bit-depth"):
        ndimage.label(image, output=np.uint8)
    with pytest.raises(RuntimeError, match="insufficient bit-depth"):
        ndimage.label(image, output=np.zeros(image.shape, np.int8))


ERRORS = [
    ("label", ([[1, 2]],), {"structure": np.ones((3, 3, 3))}, RuntimeError),
    ("label", ([[1, 2]],), {"structure": np.ones((3, 5))}, ValueError),
    ("label", ([[1, 2]],), {"structure": np.eye(3)[::-1] + [[0, 0, 0], [1, 0, 0], [0, 0, 0]]},
     AssertionError),
    ("label", ([[1, 2]],), {"output": np.zeros((2, 2), np.int32)}, ValueError),
    ("label", ([[1, 2]],), {"output": np.float16}, TypeError),
    ("label", (np.ones((2, 2), np.float16),), {}, TypeError),
    ("label", (np.ones((2, 2), np.complex64),), {}, TypeError),
    ("binary_erosion", ([1, 0, 1],), {"iterations": 1.5}, TypeError),
    ("binary_erosion", (np.ones(3, np.complex128),), {}, TypeError),
    ("binary_erosion", (np.ones(3, np.float16),), {}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"structure": np.ones((3, 3))}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"structure": np.ones(0)}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"mask": [1, 1]}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"mask": np.ones(3, np.float16)}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"origin": [0, 0]}, RuntimeError),
    ("binary_erosion", ([1, 0, 1],), {"border_value": 0.5}, TypeError),
    ("binary_dilation", ([1, 0, 1],), {"output": np.zeros(3, np.complex64)}, TypeError),
    ("binary_dilation", ([1, 0, 1],), {"output": np.zeros(3, np.float16)}, RuntimeError),
    ("binary_dilation", ([1, 0, 1],), {"output": np.zeros(4, bool)}, RuntimeError),
    ("binary_fill_holes", ([1, 0, 1],), {"structure": np.ones((3, 3))}, RuntimeError),
]


@pytest.mark.parametrize("name, args, kwargs, error", ERRORS)
def test_argument_errors_raise_as_scipy_raises(name, args, kwargs, error):
    with pytest.raises(error):
        getattr(scipy_ndimage, name)(*args, **kwargs)
    with pytest.raises(error):
        getattr(ndimage, name)(*args, **kwargs)


@pytest.mark.parametrize("name", MORPHOLOGY)
@pytest.mark.parametrize("origin", [2, -2])
def test_origins_beyond_the_structure_raise(name, origin):
    # scipy fails on one side with an IndexError and reads the wrong centre
    # on the other.
    with pytest.raises(ValueError, match="invalid origin"):
        getattr(ndimage, name)([1, 0, 1, 1], origin=origin)
