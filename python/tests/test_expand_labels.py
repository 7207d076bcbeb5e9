"""expand_labels against scikit-image's on random sparse label images
(1-D to 3-D, whole and fractional distances, many equally near labels),
and on labels without background or without labels."""

import numpy as np
import pytest
import skimage.segmentation as skimage_segmentation

from zvneighborhood import segmentation


@pytest.mark.parametrize("ndim", [1, 2, 3])
def test_expand_labels_equals_scikit_image(ndim):
    rng = np.random.default_rng(ndim)
    for _ in range(20):
        shape = tuple(int(n) for n in rng.integers(1, 12 if ndim < 3 else 7, ndim))
        # Few labelled pixels on a grid: many background pixels lie equally near two labels.
        labels = rng.integers(1, 5, shape) * (rng.random(shape) < 0.15)
        labels = labels.astype(rng.choice([np.uint8, np.int32, np.int64]))
        distance = float(rng.choice([0, 1, 1.5, 2, 3.2, 100]))
        expected = skimage_segmentation.expand_labels(labels, distance)
        for threads in (1, 3):
            actual = segmentation.expand_labels(labels, distance, threads=threads)
            assert actual.dtype == expected.dtype
            np.testing.assert_array_equal(actual, expected)


@pytest.mark.parametrize("labels", [np.zeros((3, 4), np.int32), np.full((2, 3), 7, np.uint16),
                                    np.zeros((0, 3), np.int32)])
def test_expand_labels_without_background_or_labels(labels):
    np.testing.assert_array_equal(segmentation.expand_labels(labels, 2),
                                  skimage_segmentation.expand_labels(labels, 2))
