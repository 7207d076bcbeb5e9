"""euler_number against scikit-image's on random images (2-D and 3-D, each
connectivity, thin and empty shapes; bool images with long rows on threads),
and its refusals."""

import numpy as np
import pytest
import skimage.measure as skimage_measure

from zvneighborhood import measure


@pytest.mark.parametrize("ndim, connectivity", [(2, 1), (2, 2), (2, None), (3, 1), (3, 3), (3, None)])
def test_euler_number_equals_scikit_image(ndim, connectivity):
    rng = np.random.default_rng(ndim * 10 + (connectivity or 0))
    for _ in range(25):
        shape = tuple(int(n) for n in rng.integers(0 if rng.random() < 0.1 else 1, 8, ndim))
        image = rng.random(shape) < rng.uniform(0.2, 0.8)
        # Labels and negative values: only the values above 0 count.
        image = np.where(image, rng.integers(1, 4, shape), -rng.integers(0, 2, shape))
        assert measure.euler_number(image, connectivity) == skimage_measure.euler_number(image, connectivity)
        # Bool images with rows past a word of pixels, on threads.
        wide = rng.random(shape[:-1] + (int(rng.integers(8, 30)),)) < rng.uniform(0.2, 0.8)
        assert measure.euler_number(wide, connectivity, threads=3) == skimage_measure.euler_number(wide, connectivity)


@pytest.mark.parametrize("image, connectivity, expected", [
    (np.ones((3, 3)), 1, 1),
    (np.pad(np.ones((1, 1)), 1, constant_values=0), 2, 1),
    (np.array([[1, 1, 1], [1, 0, 1], [1, 1, 1]]), 2, 0),          # a ring: one object, one hole
    (np.array([[1, 0], [0, 1]]), 1, 2),                            # a diagonal pair joins only by corners
    (np.array([[1, 0], [0, 1]]), 2, 1),
    (np.pad(np.pad(np.zeros((1, 1, 1)), 1, constant_values=1), 1), 3, 2),  # a cavity
])
def test_euler_number_of_known_shapes(image, connectivity, expected):
    assert measure.euler_number(image, connectivity) == expected


def test_euler_number_refuses_what_scikit_image_does_not_build():
    with pytest.raises(NotImplementedError):
        measure.euler_number(np.ones((2, 2, 2)), connectivity=2)
    with pytest.raises(ValueError):
        measure.euler_number(np.ones(4))
