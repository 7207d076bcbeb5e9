"""remove_small_objects, remove_small_holes, clear_border, find_boundaries
and relabel_sequential against scikit-image on random images of 1 to 3
dimensions, with its warnings and errors."""

import warnings

import numpy as np
import pytest
import skimage.morphology as skimage_morphology
import skimage.segmentation as skimage_segmentation

from zvneighborhood import morphology, segmentation

from test_ndimage_cases import unaligned


def random_cases(seed, count=150):
    rng = np.random.default_rng(seed)
    for _ in range(count):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(n) for n in rng.integers(1, 9, ndim))
        labels = (rng.integers(0, 5, shape) * (rng.random(shape) < 0.7)).astype(np.int32)
        yield rng, ndim, shape, labels


def test_small_objects_and_holes_equal_scikit_image():
    for rng, ndim, shape, labels in random_cases(1):
        image = rng.random(shape) < 0.5
        size = int(rng.integers(0, 6))
        for connectivity in (1, ndim):
            for name in ("remove_small_objects", "remove_small_holes"):
                expected = getattr(skimage_morphology, name)(image, size, connectivity)
                actual = getattr(morphology, name)(image, size, connectivity, threads=2)
                assert actual.dtype == expected.dtype and np.array_equal(actual, expected), (name, image)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            expected = skimage_morphology.remove_small_objects(labels, size)
        assert np.array_equal(morphology.remove_small_objects(labels, size), expected)


def test_small_objects_of_labels_equal_scikit_image_for_each_type_and_thread_count():
    for rng, _, shape, labels in random_cases(4, count=60):
        dtype = [np.uint8, np.int16, np.uint32, np.int64, np.dtype(">i4")][int(rng.integers(5))]
        field = (labels * int(rng.integers(1, 40))).astype(dtype)
        size = int(rng.integers(1, 6))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            expected = skimage_morphology.remove_small_objects(field.astype(field.dtype.newbyteorder("=")), size)
            for threads in (1, 3):
                actual = morphology.remove_small_objects(field, size, threads=threads)
                assert np.array_equal(actual, expected) and actual.shape == shape, (field, size)


# (image, out): the output decides, as scikit-image's does, whether a bool
# image's components or an integer image's labels are measured; outputs the
# compiled module cannot write (unaligned, big-endian) are assigned to.
OUT_CASES = [
    (np.array([1, 1, 0, 1, 0, 1, 1, 1], bool), None),
    (np.array([1, 1, 0, 1, 0, 1, 1, 1], bool), np.zeros(8, np.uint8)),
    (np.array([1, 1, 0, 2, 0, 3, 3, 3], np.int32), np.zeros(8, bool)),
    (np.array([1, 1, 0, 2, 0, 3, 3, 3], np.int32), np.zeros(8, np.int64)),
    (np.array([1, 1, 0, 2, 0, 3, 3, 3], np.int32), unaligned(np.zeros(8, np.int32))),
    (np.array([1, 1, 0, 2, 0, 3, 3, 3], np.int32), np.zeros(8, ">i4")),
    (np.array([1, 1, 0, 2, 0, 3, 3, 3], np.int32), np.zeros((8, 3), np.int32)[:, 1]),
    (np.array([0] + [1] * 40 + [2] + [3] * 20, np.uint16), None),
    (np.array([[1, 0], [0, 1]], np.uint16), np.zeros((2, 2), np.uint16)),
    (np.zeros((0, 3), np.int32), None),
    (np.zeros((0, 3), bool), None),
    (np.array(4, np.int64), None),
    (np.array(True), None),
]


@pytest.mark.parametrize("image, out", OUT_CASES)
def test_small_objects_into_an_output_equal_scikit_image(image, out):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        expected = skimage_morphology.remove_small_objects(
            image, 2, out=None if out is None else np.zeros(out.shape, out.dtype.newbyteorder("=")))
        actual = morphology.remove_small_objects(image, 2, out=out)
    assert actual is out or out is None
    assert actual.dtype == (expected.dtype if out is None else out.dtype)
    assert np.array_equal(actual, expected)
    in_place = image.copy()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert morphology.remove_small_objects(in_place, 2, in_place=True) is in_place
        assert np.array_equal(in_place, skimage_morphology.remove_small_objects(image, 2))


def test_small_holes_of_an_integer_image_in_place_are_measured_as_labels():
    # scikit-image's quirk, kept: the inverted integer image is taken as one
    # label, which is too small here and so filled whole.
    image = np.array([1, 0, 1, 1, 0, 0, 1])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        expected = skimage_morphology.remove_small_holes(image.copy(), 4, in_place=True)
        actual = morphology.remove_small_holes(image, 4, in_place=True)
    assert actual is image and np.array_equal(actual, expected) and actual.dtype == expected.dtype


def test_small_objects_warn_and_refuse_as_scikit_image():
    with pytest.warns(UserWarning, match="Only one label"):
        morphology.remove_small_objects(np.array([0, 1, 1]), 2)
    with pytest.raises(ValueError, match="Negative value labels"):
        morphology.remove_small_objects(np.array([0, -1, 1]), 2)
    with pytest.raises(TypeError):
        morphology.remove_small_objects(np.zeros(3), 2)
    with pytest.warns(UserWarning, match="boolean array"):
        morphology.remove_small_holes(np.array([1, 0, 1]), 2)
    with pytest.raises(TypeError, match="out dtype"):
        morphology.remove_small_holes(np.array([1, 0, 1], bool), 2, out=np.zeros(3, np.uint8))
    image = np.array([1, 0, 1, 1], bool)
    with pytest.warns(FutureWarning, match="in_place"):
        morphology.remove_small_objects(image, 2, in_place=True)
    assert image.tolist() == [False, False, True, True]
    huge = np.array([0, 2**62, 2**62, 5], np.int64)
    assert morphology.remove_small_objects(huge, 2).tolist() == [0, 2**62, 2**62, 0]


def test_clear_border_and_boundaries_equal_scikit_image():
    for rng, ndim, shape, labels in random_cases(2):
        for buffer_size in (0, 1):
            if all(buffer_size < s for s in shape):
                for bgval in (0, 7):
                    expected = skimage_segmentation.clear_border(labels, buffer_size, bgval)
                    assert np.array_equal(segmentation.clear_border(labels, buffer_size, bgval), expected)
        mask = rng.random(shape) < 0.8
        assert np.array_equal(segmentation.clear_border(labels, mask=mask),
                              skimage_segmentation.clear_border(labels, mask=mask))
        for mode in ("thick", "inner", "outer"):
            for connectivity in (1, ndim):
                assert np.array_equal(segmentation.find_boundaries(labels, connectivity, mode),
                                      skimage_segmentation.find_boundaries(labels, connectivity, mode))
    with pytest.raises(ValueError):
        segmentation.clear_border(np.zeros((2, 2), int), buffer_size=2)
    with pytest.raises(ValueError):
        # scikit-image raises a tuple there, which Python turns into TypeError.
        segmentation.clear_border(np.zeros((2, 2), int), mask=np.ones((3, 3), bool))
    with pytest.raises(NotImplementedError):
        segmentation.find_boundaries(np.zeros((2, 2), int), mode="subpixel")


def test_relabel_sequential_equals_scikit_image():
    for rng, _, _, labels in random_cases(3):
        field = (labels + (labels > 0) * 3).astype([np.uint8, np.int16, np.int64][int(rng.integers(3))])
        offset = int(rng.integers(1, 300))
        actual = segmentation.relabel_sequential(field, offset)
        expected = skimage_segmentation.relabel_sequential(field, offset)
        assert actual[0].dtype == expected[0].dtype and np.array_equal(actual[0], expected[0])
        for ours, theirs in zip(actual[1:], expected[1:]):
            assert np.array_equal(np.asarray(ours), np.asarray(theirs))
            probe = rng.integers(0, 12, 5)
            assert np.array_equal(ours[probe], theirs[probe])
            assert ours[int(probe[0])] == theirs[int(probe[0])]
    for bad, error in [(np.array([-1, 2]), ValueError), (np.array([1.0, 2.0]), TypeError)]:
        with pytest.raises(error):
            segmentation.relabel_sequential(bad)
    with pytest.raises(ValueError):
        segmentation.relabel_sequential(np.array([1, 2]), offset=0)
