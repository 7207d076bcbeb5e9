"""Hand cases of measure.label and morphology.reconstruction: argument
errors with scikit-image's exception types, empty, 0-d and size-1 arrays,
strided, Fortran-ordered and reversed inputs, and the cases where ours
computes what scikit-image refuses."""

import numpy as np
import pytest
import skimage.measure
import skimage.morphology

from zvneighborhood import measure, morphology

IMAGE = np.array([[1, 1, 0, 2], [0, 3, 3, 2], [4, 0, 3, 3]], np.int16)
SEED = np.array([[0, 1, 0, 0], [0, 0, 0, 2], [0, 0, 0, 0]], np.int16)


ERRORS = [
    (measure.label, skimage.measure.label, (IMAGE,), {"connectivity": 0}, ValueError),
    (measure.label, skimage.measure.label, (IMAGE,), {"connectivity": 3}, ValueError),
    (measure.label, skimage.measure.label, (IMAGE > 0,), {"connectivity": 3}, ValueError),
    (measure.label, skimage.measure.label, (IMAGE,), {"background": np.nan}, ValueError),
    (measure.label, skimage.measure.label, (np.array(3),), {}, NotImplementedError),
    (measure.label, skimage.measure.label, (np.array(True),), {}, ValueError),
    (measure.label, skimage.measure.label, ([[1, 2]],), {}, AttributeError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (IMAGE, SEED), {},
     ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE),
     {"method": "erosion"}, ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE.astype(float)),
     {"method": "erosion"}, ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE),
     {"method": "opening"}, ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE),
     {"footprint": np.ones((2, 3))}, ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE),
     {"footprint": np.ones(3)}, ValueError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED, IMAGE[:, :3]), {},
     AssertionError),
    (morphology.reconstruction, skimage.morphology.reconstruction, (SEED[0], IMAGE[0]),
     {"footprint": np.ones(2), "offset": np.array([2])}, ValueError),
]


@pytest.mark.parametrize("ours, theirs, args, kwargs, error", ERRORS)
def test_argument_errors_raise_as_scikit_image_raises(ours, theirs, args, kwargs, error):
    with pytest.raises(error):
        theirs(*args, **kwargs)
    with pytest.raises(error):
        ours(*args, **kwargs)


@pytest.mark.parametrize("shape", [(0,), (0, 4), (1,), (1, 1), (1, 7), (5, 1), (4, 1, 3),
                                   (4, 3, 1), (1, 1, 6)])
@pytest.mark.parametrize("dtype", [np.bool_, np.uint8, np.float64])
def test_label_of_empty_and_thin_images(shape, dtype, rng):
    image = (rng.integers(0, 3, shape)).astype(dtype)
    expected = skimage.measure.label(image, return_num=True)
    actual = measure.label(image, return_num=True)
    assert actual[1] == expected[1]
    assert actual[0].dtype == expected[0].dtype
    np.testing.assert_array_equal(actual[0], expected[0])


def layouts(base):
    return {
        "fortran": np.asfortranarray(base),
        "every other": np.repeat(base, 2, axis=1)[:, ::2],
        "reversed": base[::-1, ::-1].copy()[::-1, ::-1],
        "byte-swapped": base.astype(base.dtype.newbyteorder("S")),
    }


def test_strided_inputs_give_their_contiguous_copies_results(rng):
    image = rng.integers(0, 3, (7, 9)).astype(np.int32)
    mask = rng.integers(0, 9, (7, 9)).astype(np.int32)
    seed = np.minimum(mask, rng.integers(0, 9, (7, 9)).astype(np.int32))
    labels = measure.label(image, threads=4)
    rebuilt = morphology.reconstruction(seed, mask)
    for layout in layouts(image):
        np.testing.assert_array_equal(measure.label(layouts(image)[layout], threads=4), labels,
                                      err_msg=layout)
        np.testing.assert_array_equal(
            morphology.reconstruction(layouts(seed)[layout], layouts(mask)[layout]), rebuilt,
            err_msg=layout)


def test_reconstruction_of_0d_and_empty_images():
    assert morphology.reconstruction(np.array(1), np.array(2)) == 1.0
    # scikit-image fails to take the minimum of no pixels here.
    empty = morphology.reconstruction(np.zeros((0, 3)), np.zeros((0, 3)))
    assert empty.shape == (0, 3) and empty.dtype == np.float64
    # A long axis costs nothing either (it took a row buffer of its length).
    for shape, dtype in [((0, 10**12), np.float64), ((0, 2 * 10**9), np.uint8), ((10**6, 0, 10**6), np.uint8)]:
        empty = morphology.reconstruction(np.zeros(shape, dtype), np.zeros(shape, dtype), method="erosion")
        assert empty.shape == shape and empty.dtype == np.float64


def test_reconstruction_offset_of_a_footprint_of_two_dimensions():
    """scikit-image compares the offset's ndim, always 1, with the
    footprint's and so refuses every offset of a footprint of more than one
    dimension; ours takes it. Values spread from x to x + d: here d is
    (0, -1) and (0, 0), so values move left along rows."""
    footprint = np.ones((1, 2), bool)
    result = morphology.reconstruction(SEED, np.full(SEED.shape, 5, SEED.dtype),
                                       footprint=footprint, offset=np.array([0, 1]))
    np.testing.assert_array_equal(result, [[1, 1, 0, 0], [2, 2, 2, 2], [0, 0, 0, 0]])


def test_label_images_of_more_than_three_dimensions():
    """scikit-image labels at most three; ours labels any rank, in raster
    order."""
    image = np.zeros((2, 2, 1, 3), np.int8)
    image[0, 0, 0, :2] = 5
    image[1, 1, 0, 2] = 5
    image[1, 1, 0, 1] = 4
    labels, count = measure.label(image, connectivity=1, return_num=True)
    assert count == 3 and labels.dtype == np.intp
    assert labels[0, 0, 0].tolist() == [1, 1, 0] and labels[1, 1, 0].tolist() == [0, 2, 3]


@pytest.mark.parametrize("dtype", [np.int64, np.uint64])
def test_label_background_beyond_the_exact_integers_of_a_double(dtype):
    image = np.array([2**53 + 1, 2**53 + 1, 2**53, 7, 2**53 + 1], dtype)
    for background in (2**53 + 1, 2**53):
        expected = skimage.measure.label(image, background=background)
        np.testing.assert_array_equal(measure.label(image, background=background), expected)
