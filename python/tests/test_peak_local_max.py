"""peak_local_max against scikit-image on random images: labels (touching,
nested, negative, sparse values), ties and plateaus, negative values (where
the frame of each label's box decides), footprints with and without their
centre, every form of exclude_border, min_distance, num_peaks,
num_peaks_per_label and p_norm; and the same peaks on any thread count."""

import warnings

import numpy as np
import pytest
import skimage.feature

from zvneighborhood import feature

from conftest import reproducer

DTYPES = [np.uint8, np.int8, np.int16, np.uint16, np.int32, np.int64, np.float32, np.float64]


def random_labels(rng, shape):
    kind = rng.integers(4)
    if kind == 0:  # few labels, touching
        return rng.integers(0, 3, shape)
    if kind == 1:  # blocks of one label each, background between
        labels = np.zeros(shape, np.int32)
        for _ in range(int(rng.integers(1, 4))):
            low = [int(rng.integers(0, s)) for s in shape]
            high = [int(rng.integers(a, s)) + 1 for a, s in zip(low, shape)]
            labels[tuple(slice(a, b) for a, b in zip(low, high))] = rng.integers(1, 6)
        return labels
    if kind == 2:  # negative labels count as background
        return rng.integers(-2, 3, shape).astype(np.int16)
    # sparse label values, far past the pixel count (scikit-image runs out
    # of memory on them: it gets their ranks, which keep their order)
    return rng.choice(np.array([0, 7, 10**6, 2**40], np.int64), shape)


def not_below_lowest(image, kwargs):
    """kwargs with a threshold below the type's lowest value raised to it:
    below it, scikit-image finds peaks among the pixels of other labels (see
    the test below)."""
    if kwargs.get("labels") is None:
        return kwargs
    lowest = np.finfo(image.dtype).min if image.dtype.kind == "f" else np.iinfo(image.dtype).min
    threshold = kwargs.get("threshold_abs")
    threshold = image.min() if threshold is None else threshold
    return dict(kwargs, threshold_abs=max(threshold, lowest)) if threshold < lowest else kwargs


def ranked(kwargs):
    """Sparse labels as their ranks, which keep their order."""
    labels = kwargs.get("labels")
    if labels is None or labels.max() < 1000:
        return kwargs
    ranks = np.unique(np.maximum(labels, 0), return_inverse=True)[1].reshape(labels.shape)
    return dict(kwargs, labels=ranks if labels.min() <= 0 else ranks + 1)


def random_footprint(rng, ndim):
    shape = tuple(int(s) for s in rng.integers(1, 5, ndim))
    footprint = rng.random(shape) < 0.7
    if not footprint.any():
        footprint.flat[0] = True
    return footprint


def random_arguments(rng, image):
    ndim = image.ndim
    kwargs = {"min_distance": int(rng.integers(0, 4)),
              "p_norm": float(rng.choice([1, 2, np.inf]))}
    border = rng.integers(4)
    kwargs["exclude_border"] = [True, False, int(rng.integers(0, 3)),
                                tuple(int(b) for b in rng.integers(0, 3, ndim))][border]
    if rng.random() < 0.4:
        kwargs["footprint"] = random_footprint(rng, ndim)
    if rng.random() < 0.7:
        kwargs["labels"] = random_labels(rng, image.shape)
    if rng.random() < 0.3:
        kwargs["num_peaks"] = int(rng.integers(0, 5))
    if rng.random() < 0.3:
        kwargs["num_peaks_per_label"] = int(rng.integers(0, 3))
    if rng.random() < 0.3:
        kwargs["threshold_rel"] = float(rng.choice([0.2, 0.5]))
    if rng.random() < 0.3:
        kwargs["threshold_abs"] = float(rng.integers(-3, 3))
    return kwargs


def random_image(rng):
    ndim = int(rng.integers(1, 4))
    shape = tuple(int(s) for s in rng.integers(1, 12 if ndim < 3 else 7, ndim))
    dtype = DTYPES[rng.integers(len(DTYPES))]
    levels = int(rng.choice([2, 4, 50]))
    signed = np.issubdtype(dtype, np.signedinteger) or np.issubdtype(dtype, np.floating)
    low = -levels // 2 if signed and rng.random() < 0.5 else 0
    image = rng.integers(low, low + levels, shape).astype(dtype)
    if np.issubdtype(dtype, np.floating) and rng.random() < 0.2:
        image[rng.random(shape) < 0.1] = -np.inf
    return image


def peaks(module, image, kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return module.peak_local_max(image, **kwargs)


def test_peaks_and_their_order_are_scikit_images(rng):
    for _ in range(1500):
        image = random_image(rng)
        kwargs = not_below_lowest(image, random_arguments(rng, image))
        np.testing.assert_array_equal(
            peaks(feature, image, kwargs), peaks(skimage.feature, image, ranked(kwargs)),
            err_msg=reproducer("feature", "peak_local_max", image, kwargs))


@pytest.mark.parametrize("case", ["flat labels", "single pixels", "distance"])
def test_larger_volumes_are_scikit_images_on_any_thread_count(rng, case):
    shape = (24, 30, 28)
    labels = rng.integers(0, 40, shape)
    if case == "flat labels":  # every object flat: its cross-free pixels instead
        image = (labels % 3).astype(np.float32)
    elif case == "single pixels":
        labels = np.where(rng.random(shape) < 0.02, np.arange(labels.size).reshape(shape), 0)
        image = rng.integers(0, 5, shape).astype(np.uint8)
    else:
        from scipy import ndimage
        labels = ndimage.label(ndimage.gaussian_filter(rng.random(shape), 2) > 0.5)[0]
        image = ndimage.distance_transform_edt(labels > 0)
    kwargs = {"min_distance": 2, "labels": labels}
    expected = peaks(skimage.feature, image, kwargs)
    for threads in [1, 3, 0]:
        np.testing.assert_array_equal(peaks(feature, image, dict(kwargs, threads=threads)),
                                      expected, err_msg=case)


def smooth_image(rng, shape, dtype):
    """Smoothed noise, quantized so that plateaus and ties are common, with
    a negative part, spikes, a flat area or -inf at random; and the shift
    added to a 64-bit integer image to take its values past 2**53 (0 for
    the others)."""
    from scipy import ndimage
    image = ndimage.gaussian_filter(rng.standard_normal(shape), float(rng.choice([0.5, 1, 2])))
    image = np.rint(image / image.std() * rng.choice([2, 20]))
    kind = rng.integers(5)
    if kind == 0:
        image[rng.random(shape) < 0.02] += 50
    elif kind == 1:
        image[tuple(slice(0, s // 2) for s in shape)] = image.max()
    shifted = kind == 2 and np.dtype(dtype).kind in "iu" and np.dtype(dtype).itemsize == 8
    if np.dtype(dtype).kind == "u" or shifted:
        image -= image.min() - 1
    image = image.astype(dtype)
    if kind == 3 and np.dtype(dtype).kind == "f":
        image.flat[rng.integers(image.size)] = -np.inf
    return image, 2**60 if shifted else 0


def test_peaks_of_larger_images_without_labels_are_scikit_images(rng):
    # Boxes wider than the random cases' (the block search), every element
    # type, thresholds at, below and above the values, any border. Values
    # past 2**53 are compared as the same image below them: scipy's maximum
    # filter, which scikit-image takes, rounds them to doubles (and so finds
    # peaks where there are none), ours is exact.
    for _ in range(150):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(s) for s in rng.integers(5, [400, 60, 20][ndim - 1], ndim))
        dtype = DTYPES[rng.integers(len(DTYPES))]
        image, shift = smooth_image(rng, shape, dtype)
        kwargs = {"min_distance": int(rng.integers(1, 8)),
                  "exclude_border": [True, False, int(rng.integers(0, 4))][rng.integers(3)]}
        if rng.random() < 0.3:
            footprint = np.ones(tuple(int(s) for s in rng.integers(1, 6, ndim)), bool)
            kwargs["footprint"] = footprint
        if rng.random() < 0.4:
            kwargs["threshold_abs"] = image.flat[rng.integers(image.size)]
        if rng.random() < 0.3 and not shift:
            kwargs["threshold_rel"] = float(rng.choice([0.1, 0.5]))
        if rng.random() < 0.2:
            kwargs["num_peaks"] = int(rng.integers(1, 10))
        expected = peaks(skimage.feature, image, kwargs)
        if shift:
            image = image + dtype(shift)
            if "threshold_abs" in kwargs:
                kwargs["threshold_abs"] = kwargs["threshold_abs"] + dtype(shift)
        for threads in [1, 3]:
            np.testing.assert_array_equal(
                peaks(feature, image, dict(kwargs, threads=threads)), expected,
                err_msg=reproducer("feature", "peak_local_max", image, kwargs))


@pytest.mark.parametrize("labels, error", [
    (np.zeros((4, 5), np.float64), TypeError),
    (np.zeros((4, 5), np.uint64), TypeError),
    (np.zeros((3, 5), np.int32), ValueError),
])
def test_bad_labels_raise(labels, error):
    with pytest.raises(error):
        feature.peak_local_max(np.zeros((4, 5)), labels=labels)


def test_peaks_lie_in_their_label_whatever_the_threshold():
    # scikit-image gives the pixels of a label's box outside the label the
    # type's lowest value (0 here); a threshold below it makes some of them
    # that label's peaks, in the background: [3] and [4] beside [0] and [6].
    image = np.array([3, 1, 0, 0, 0, 0, 2], np.uint8)
    kwargs = {"labels": np.array([1, 1, 0, 0, 0, 0, 1]), "exclude_border": False}
    assert peaks(skimage.feature, image, dict(kwargs, threshold_abs=-1)).tolist() == \
        [[3], [4], [0], [6]]
    for threshold in [-1, None]:
        assert peaks(feature, image, dict(kwargs, threshold_abs=threshold)).tolist() == [[0], [6]]
