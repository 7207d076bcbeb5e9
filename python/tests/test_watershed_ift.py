"""watershed_ift against a heap model of the sound transform (exact, 1-3-D),
against scipy where scipy's neighbour wrap and list faults cannot act, and
with scipy's own argument checks."""

import numpy as np
import pytest
import scipy.ndimage

from zvneighborhood import ndimage
from watershed_ift_model import watershed_ift_model

SHAPES = [(7,), (1,), (4, 5), (1, 6), (6, 1), (3, 4, 5), (2, 1, 3)]


def random_case(rng, shape, dtype):
    top = np.iinfo(dtype).max if rng.random() < 0.3 else int(rng.integers(1, 12))
    image = rng.integers(0, top, size=shape, endpoint=True).astype(dtype)
    markers = np.zeros(shape, np.int32)
    chosen = rng.random(shape) < rng.choice([0.05, 0.2, 0.5])
    markers[chosen] = rng.integers(-3, 4, size=int(chosen.sum()))
    connectivity = int(rng.integers(1, len(shape) + 1))
    structure = scipy.ndimage.generate_binary_structure(len(shape), connectivity)
    if rng.random() < 0.3:  # a structure of its own, not always symmetric
        structure = rng.random((3,) * len(shape)) < 0.5
    return image, markers, structure


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
def test_equals_the_heap_model_on_random_cases(dtype):
    rng = np.random.default_rng(20)
    for trial in range(300):
        shape = SHAPES[trial % len(SHAPES)]
        image, markers, structure = random_case(rng, shape, dtype)
        expected, _ = watershed_ift_model(image, markers, structure)
        got = ndimage.watershed_ift(image, markers, structure)
        np.testing.assert_array_equal(got, expected, err_msg=f"trial {trial}")


def test_equals_scipy_where_its_faults_cannot_act():
    # Markers on every face of the axes but the first: a wrapped offset
    # (scipy checks a neighbour's linear index only) lands on a face, where a
    # marker of cost 0 never changes. Cases where a pixel falls to a lower
    # cost while alone in its list (scipy leaves it linked there) are left
    # out; most are kept.
    rng = np.random.default_rng(7)
    compared = 0
    for trial in range(600):
        shape = [(5, 6), (4, 4, 5), (9,), (3, 7)][trial % 4]
        image, markers, structure = random_case(rng, shape, np.uint8)
        for axis in range(1, len(shape)):
            for side in (0, -1):
                face = [slice(None)] * len(shape)
                face[axis] = side
                markers[tuple(face)] = np.where(markers[tuple(face)] == 0, 1,
                                                markers[tuple(face)])
        expected, lone_move = watershed_ift_model(image, markers, structure)
        got = ndimage.watershed_ift(image, markers, structure)
        np.testing.assert_array_equal(got, expected, err_msg=f"trial {trial}")
        if not lone_move:
            compared += 1
            np.testing.assert_array_equal(
                got, scipy.ndimage.watershed_ift(image, markers, structure),
                err_msg=f"trial {trial}")
    assert compared > 120


@pytest.mark.parametrize("image, markers, structure, expected", [
    # scipy: (0, 4) wraps to (1, 0) and labels it 2 across the image.
    (np.array([[0, 0, 0, 0, 0], [9, 0, 0, 0, 0]], np.uint8),
     np.array([[0, 0, 0, 0, 2], [0, 0, 1, 0, 0]], np.int32), None,
     [[1, 1, 1, 1, 2], [1, 1, 1, 1, 1]]),
    # scipy leaves the last pixel 0: the second moves from cost 2 to 1 alone
    # in its list, which stays linked to it.
    (np.array([4, 2, 3, 5, 3, 0], np.uint8), np.array([1, 0, -2, 0, 0, 0], np.int32), None,
     [1, -2, -2, -2, -2, -2]),
    # A step of 65535 still carries the label (scipy leaves the pixel 0).
    (np.array([0, 65535], np.uint16), np.array([1, 0], np.int8), None, [1, 1]),
    # Negative markers flood after positive ones of equal cost.
    (np.array([5, 5, 5, 5], np.uint8), np.array([-1, 0, 0, 2], np.int16), None,
     [-1, 2, 2, 2]),
    # A structure without neighbours keeps the markers.
    (np.array([[1, 2], [3, 4]], np.uint8), np.array([[0, 3], [0, 0]], np.int64),
     np.zeros((3, 3)), [[0, 3], [0, 0]]),
])
def test_fixed_cases(image, markers, structure, expected):
    np.testing.assert_array_equal(ndimage.watershed_ift(image, markers, structure), expected)


def test_outputs_dtypes_and_layouts_as_scipy():
    image = np.arange(12, dtype=np.uint8).reshape(3, 4)[:, ::2]
    markers = np.zeros((3, 2), np.int64)
    markers[0, 0], markers[2, 1] = 300, -2
    expected, _ = watershed_ift_model(image, markers, np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]]))
    for output in [None, np.int16, "int8"]:  # scipy takes the markers' dtype unless an array
        got = ndimage.watershed_ift(image, markers, output=output)
        assert got.dtype == scipy.ndimage.watershed_ift(image, markers, output=output).dtype
        np.testing.assert_array_equal(got, expected)
    given = np.zeros((3, 4), np.int8)[:, ::2]
    assert ndimage.watershed_ift(image, markers, output=given) is given
    np.testing.assert_array_equal(given, expected.astype(np.int8))  # 300 wraps to 44
    for shape in [(), (0,), (3, 0, 2)]:
        got = ndimage.watershed_ift(np.zeros(shape, np.uint8), np.full(shape, 4, np.intc))
        np.testing.assert_array_equal(got, np.full(shape, 4))
        assert got.dtype == np.intc
    fortran = np.asfortranarray(markers)
    np.testing.assert_array_equal(ndimage.watershed_ift(np.asfortranarray(image), fortran),
                                  expected)
    swapped = np.array([0, 300, 2], np.dtype(">u2"))
    np.testing.assert_array_equal(ndimage.watershed_ift(swapped, np.array([1, 0, 2], np.int8)),
                                  scipy.ndimage.watershed_ift(swapped, np.array([1, 0, 2], np.int8)))


@pytest.mark.parametrize("kwargs", [
    dict(input=np.zeros(3, np.int8), markers=np.zeros(3, np.int32)),
    dict(input=np.zeros(3, np.float32), markers=np.zeros(3, np.int32)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32), structure=np.ones(5)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32), structure=np.ones((3, 3))),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(4, np.int32)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.uint8)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.longlong)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, bool)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.float64)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32),
         output=np.zeros(3, np.uint16)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32), output=np.zeros(3, float)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32), output=np.zeros(4, np.int32)),
    dict(input=np.zeros(3, np.uint8), markers=np.zeros(3, np.int32),
         output=np.broadcast_to(np.int32(0), 3)),  # read-only
])
def test_bad_arguments_raise_as_scipy(kwargs):
    with pytest.raises(Exception) as theirs:
        scipy.ndimage.watershed_ift(**kwargs)
    with pytest.raises(type(theirs.value), match=str(theirs.value)):
        ndimage.watershed_ift(**kwargs)
