"""measure.label and morphology.reconstruction against scikit-image on
random cases: 1 to 4 dimensions, sizes 1 to 13, every dtype, backgrounds,
connectivities, random and even footprints with every offset, threads 1
and 4. Where scikit-image refuses a case ours computes (label images of
more than three dimensions, offsets of footprints of more than one), a
brute-force model stands in for it. A failure prints the call that
reproduces it."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage
import skimage.measure
import skimage.morphology

from zvneighborhood import measure, morphology
from zvneighborhood.ndimage import generate_binary_structure
from conftest import random_image, reproducer

DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
          np.uint64, np.float16, np.float32, np.float64]
CASES = 300


def random_shape(rng):
    ndim = int(rng.integers(1, 5))
    return tuple(int(s) for s in rng.integers(1, 14 if ndim <= 2 else 7, ndim))


def few_values(rng, shape, dtype):
    """Values from a small set, so that regions of one value form."""
    dtype = np.dtype(dtype)
    if dtype == np.bool_:
        return rng.random(shape) < 0.5
    choices = np.array([0, 1, 2, 7], dtype=dtype)
    if dtype.kind == "f":
        choices = np.array([0, 1.5, 1.25, -2.0], dtype=dtype)  # 1.5 and 1.25 truncate alike
    return choices[rng.integers(len(choices), size=shape)]


def regions_model(values, background, connectivity):
    """Regions of equal value, one value at a time, numbered by first pixel."""
    structure = generate_binary_structure(values.ndim, connectivity)
    labels = np.zeros(values.shape, np.intp)
    for value in np.unique(values):
        if value != background:
            pieces, count = scipy_ndimage.label(values == value, structure)
            labels[pieces > 0] = pieces[pieces > 0] + labels.max()
    first = {}
    for label in labels.ravel():
        if label and label not in first:
            first[label] = len(first) + 1
    return np.vectorize(lambda label: first.get(label, 0), otypes=[np.intp])(labels)


def test_label_matches_scikit_image(rng):
    for _ in range(CASES):
        shape = random_shape(rng)
        image = few_values(rng, shape, DTYPES[rng.integers(len(DTYPES))])
        kwargs = {"background": [None, 0, 1, 2, -1, 1.9][rng.integers(6)],
                  "connectivity": [None, *range(1, len(shape) + 1)][rng.integers(len(shape) + 1)],
                  "return_num": bool(rng.integers(2))}
        threads = int(rng.choice([1, 4]))
        call = reproducer("measure", "label", image, kwargs) + f"  # threads={threads}"
        actual = measure.label(image, **kwargs, threads=threads)
        if image.dtype != np.bool_ and image.ndim > 3:
            connectivity = kwargs["connectivity"] or image.ndim
            values = image.astype(np.intp)
            labels = regions_model(values, int(kwargs["background"] or 0), connectivity)
            expected = (labels, int(labels.max())) if kwargs["return_num"] else labels
        else:
            expected = skimage.measure.label(image, **kwargs)
        if kwargs["return_num"]:
            assert actual[1] == expected[1], call
            actual, expected = actual[0], expected[0]
        assert actual.dtype == expected.dtype, call
        assert np.array_equal(actual, expected), call


def seed_and_mask(rng, shape, dtype, method):
    mask = random_image(rng, shape, dtype)
    seed = random_image(rng, shape, dtype)
    below = seed <= mask if method == "dilation" else seed >= mask
    return np.where(below, seed, mask), mask


def reconstruction_model(seed, mask, method, footprint, offset):
    """Passes of r = min(mask, max of r over the footprint) (or the dual)
    from r = seed until nothing changes, over a padded float64 copy."""
    sign = 1.0 if method == "dilation" else -1.0
    current = sign * seed.astype(np.float64)
    bound = sign * mask.astype(np.float64)
    offsets = np.argwhere(footprint) - np.array(offset)
    reach = int(np.abs(offsets).max(initial=0))
    while True:
        padded = np.pad(current, reach, constant_values=-np.inf)
        grown = current.copy()
        for d in offsets:
            window = tuple(slice(reach - o, reach - o + n) for o, n in zip(d, current.shape))
            grown = np.maximum(grown, padded[window])
        grown = np.minimum(grown, bound)
        if np.array_equal(grown, current):
            return sign * current
        current = grown


def test_reconstruction_matches_scikit_image(rng):
    for _ in range(CASES):
        shape = random_shape(rng)
        method = ["dilation", "erosion"][rng.integers(2)]
        dtype = DTYPES[rng.integers(len(DTYPES))]
        seed, mask = seed_and_mask(rng, shape, dtype, method)
        if rng.random() < 0.2:
            mask = mask.astype(np.float64)  # mixed dtypes
        kwargs = {"method": method}
        if rng.random() < 0.6:
            fshape = tuple(int(e) for e in rng.integers(1, 5, len(shape)))
            footprint = rng.random(fshape) < 0.6
            kwargs["footprint"] = footprint
            if rng.random() < 0.5 or not all(e % 2 for e in fshape):
                kwargs["offset"] = np.array([rng.integers(e) for e in fshape])
        call = reproducer("morphology", "reconstruction", seed, {"mask": mask, **kwargs})
        actual = morphology.reconstruction(seed, mask, **kwargs)
        if "offset" in kwargs and len(shape) > 1:
            expected = reconstruction_model(seed, mask, method, kwargs["footprint"],
                                            kwargs["offset"])
        else:
            expected = skimage.morphology.reconstruction(seed, mask, **kwargs)
        assert actual.dtype == expected.dtype, call
        assert np.array_equal(actual, expected), call


@pytest.mark.parametrize("method", ["dilation", "erosion"])
def test_reconstruction_model_agrees_with_scikit_image(method, rng):
    """The stand-in, checked where scikit-image computes."""
    for _ in range(30):
        shape = random_shape(rng)
        seed, mask = seed_and_mask(rng, shape, np.int16, method)
        footprint = rng.random((3,) * len(shape)) < 0.6
        expected = skimage.morphology.reconstruction(seed, mask, method, footprint)
        model = reconstruction_model(seed, mask, method, footprint, [1] * len(shape))
        assert np.array_equal(model, expected)
