"""regionprops_table against scikit-image's on random label images: 2-D
and 3-D, labels with gaps, negative and huge values, float and integer
intensities, and images without regions. Floats within 1e-12 relative (ours
sum run by run and slab by slab), or 1e-9 absolute for moments that are 0 up
to rounding."""

import numpy as np
import pytest
import skimage.measure as skimage_measure

from zvneighborhood import measure

PROPERTIES = ["label", "area", "bbox", "area_bbox", "centroid", "centroid_local", "centroid_weighted",
              "coords", "equivalent_diameter_area", "extent", "intensity_max", "intensity_mean",
              "intensity_min", "moments", "moments_central", "inertia_tensor",
              "inertia_tensor_eigvals", "slice", "mean_intensity", "bbox_area", "local_centroid", "euler_number"]


def random_labels(rng, shape):
    labels = rng.integers(0, 6, shape) * (rng.random(shape) < 0.6)
    kind = rng.integers(4)
    if kind == 1:
        return (labels * 1000).astype(np.int32)
    if kind == 2:
        return np.where(labels > 0, labels.astype(np.uint64) + np.uint64(2**63), 0).astype(np.uint64)
    if kind == 3:
        return (labels - 2).astype(np.int16)
    return labels.astype(np.uint8)


def assert_tables_equal(ours, theirs):
    assert list(ours) == list(theirs)
    for name, expected in theirs.items():
        actual = ours[name]
        assert actual.dtype == expected.dtype, name
        if expected.dtype == object:
            for a, e in zip(actual, expected):
                assert np.array_equal(a, e) if isinstance(e, np.ndarray) else a == e, name
        else:
            np.testing.assert_allclose(actual, expected, rtol=1e-12, atol=1e-9, err_msg=name)


@pytest.mark.parametrize("ndim", [2, 3])
def test_regionprops_table_equals_scikit_image(ndim):
    rng = np.random.default_rng(ndim)
    for _ in range(40):
        shape = tuple(int(n) for n in rng.integers(1, 9, ndim))
        labels = random_labels(rng, shape)
        if labels.dtype == np.uint64 and labels.max() > 0:
            # scikit-image goes through find_objects, which cannot list 2**63 labels.
            expected_labels = np.unique(labels[labels > 0])
            compact = np.searchsorted(expected_labels, labels) + 1
            compact[labels == 0] = 0
            ours = measure.regionprops_table(labels, properties=["label", "area", "bbox"])
            theirs = skimage_measure.regionprops_table(compact, properties=["label", "area", "bbox"])
            assert ours["label"].tolist() == [int(v) for v in expected_labels]
            assert ours["area"].tolist() == theirs["area"].tolist()
            continue
        intensity = rng.random(shape) * 100 if rng.random() < 0.5 else rng.integers(0, 50, shape)
        threads = int(rng.integers(1, 4))
        ours = measure.regionprops_table(labels, intensity, PROPERTIES, separator="_", threads=threads)
        theirs = skimage_measure.regionprops_table(labels, intensity, PROPERTIES, separator="_")
        assert_tables_equal(ours, theirs)


def test_other_properties_and_bad_images_raise_as_there():
    labels = np.array([[1, 1, 0], [0, 2, 2]])
    for name in ["perimeter", "solidity", "orientation", "moments_hu", "eccentricity"]:
        with pytest.raises(NotImplementedError, match=name):
            measure.regionprops_table(labels, properties=[name])
    with pytest.raises(AttributeError):
        measure.regionprops_table(labels, properties=["no_such_property"])
    with pytest.raises(AttributeError):
        measure.regionprops_table(labels, properties=["intensity_mean"])
    for bad in [labels.astype(bool), labels.astype(float), labels[0]]:
        with pytest.raises(TypeError):
            measure.regionprops_table(bad)
    with pytest.raises(ValueError):
        measure.regionprops_table(labels, np.zeros((3, 3)))


def test_extra_properties_are_called_per_region():
    labels = np.array([[1, 1, 0], [0, 2, 2]])
    intensity = np.arange(6.0).reshape(2, 3)

    def pixels(image):
        return int(image.sum())

    def brightest(image, values):
        return values[image].max()

    ours = measure.regionprops_table(labels, intensity, ["label"], extra_properties=[pixels, brightest])
    theirs = skimage_measure.regionprops_table(labels, intensity, ["label"],
                                               extra_properties=[pixels, brightest])
    assert_tables_equal(ours, theirs)
