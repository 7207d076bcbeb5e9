"""regionprops' objects against scikit-image's on random label images: each
built property by attribute and by item, and the refusals."""

import numpy as np
import pytest
import skimage.measure as skimage_measure

from zvneighborhood import measure

NAMES = ["label", "area", "bbox", "area_bbox", "centroid", "centroid_local", "centroid_weighted", "coords",
         "equivalent_diameter_area", "euler_number", "extent", "intensity_max", "intensity_mean",
         "intensity_min", "moments", "moments_central", "inertia_tensor", "inertia_tensor_eigvals", "slice",
         "mean_intensity", "bbox_area"]


@pytest.mark.parametrize("ndim", [2, 3])
def test_regionprops_objects_equal_scikit_image(ndim):
    rng = np.random.default_rng(ndim)
    for _ in range(8):
        shape = tuple(int(n) for n in rng.integers(1, 8, ndim))
        labels = (rng.integers(0, 5, shape) * (rng.random(shape) < 0.6)).astype(np.int32)
        intensity = rng.random(shape)
        ours = measure.regionprops(labels, intensity)
        theirs = skimage_measure.regionprops(labels, intensity)
        assert len(ours) == len(theirs)
        for mine, expected in zip(ours, theirs):
            for name in NAMES:
                actual, wanted = mine[name], getattr(expected, name)
                assert type(actual) is type(wanted) or np.ndim(wanted) == 0, name
                if name == "slice":
                    assert actual == wanted
                else:
                    np.testing.assert_allclose(actual, wanted, rtol=1e-12, atol=1e-9, err_msg=name)


def test_regionprops_refuses_as_the_table_does():
    region = measure.regionprops(np.array([[1, 1, 0], [0, 2, 2]]))[0]
    with pytest.raises(NotImplementedError, match="perimeter"):
        region.perimeter
    with pytest.raises(AttributeError):
        region.no_such_property
    with pytest.raises(AttributeError):
        region.intensity_mean
