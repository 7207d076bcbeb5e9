"""Grey erosion and dilation by footprints whose rows along the last axis
are each one run (disks, balls, ellipses, random chords): the chords go
through ladders of running extremes, which must give scipy's results to the
bit for every mode, cval, origin, dtype, thread count and in-place call, and
keep NaN's rank above every number."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage
import skimage.morphology as skimage_morphology

from conftest import random_image, reproducer
from test_nan_extremes import nan_image, sorted_window_model
from zvneighborhood import ndimage

MODES = ["reflect", "mirror", "nearest", "wrap", "constant"]


def chord_footprint(rng, shape):
    """Each row along the last axis one run, mostly long enough for a
    ladder, at a random place; some rows empty, and long chords may reach
    past the image."""
    footprint = np.zeros(shape, bool)
    width = shape[-1]
    for row in np.ndindex(shape[:-1]):
        if rng.random() < 0.15:
            continue
        length = int(rng.integers(1, width + 1)) if rng.random() < 0.3 else \
            int(rng.integers(max(1, width - 6), width + 1))
        start = int(rng.integers(0, width - length + 1))
        footprint[row + (slice(start, start + length),)] = True
    footprint.flat[footprint.size // 2] = True
    return footprint


def random_origin(rng, shape):
    return [int(rng.integers(-(extent // 2), extent - extent // 2)) for extent in shape]


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.uint32, np.float32, np.float64])
def test_random_chords_match_scipy(rng, dtype):
    for image_shape, footprint_shape in [((17, 60), (5, 23)), ((9, 40), (4, 31)),
                                         ((6, 7, 50), (3, 3, 16)), ((30,), (25,)),
                                         ((3, 12), (7, 40))]:
        image = random_image(rng, image_shape, dtype)
        footprint = chord_footprint(rng, footprint_shape)
        for mode in MODES:
            cval = float(rng.integers(-5, 300)) if mode == "constant" else 0.0
            kwargs = {"footprint": footprint, "mode": mode, "cval": cval,
                      "origin": random_origin(rng, footprint_shape)}
            for name in ["grey_erosion", "grey_dilation"]:
                expected = getattr(scipy_ndimage, name)(image, **kwargs)
                ours = getattr(ndimage, name)(image, **kwargs)
                case = reproducer("ndimage", name, image, kwargs)
                np.testing.assert_array_equal(ours, expected, err_msg=case)
                np.testing.assert_array_equal(
                    getattr(ndimage, name)(image, threads=3, **kwargs), expected, err_msg=case)
                in_place = image.copy()
                getattr(ndimage, name)(in_place, output=in_place, **kwargs)
                np.testing.assert_array_equal(in_place, expected, err_msg=f"in place: {case}")


@pytest.mark.parametrize("footprint", [skimage_morphology.disk(7), skimage_morphology.disk(15),
                                       skimage_morphology.octagon(7, 5), skimage_morphology.diamond(9),
                                       skimage_morphology.ball(6)],
                         ids=["disk7", "disk15", "octagon", "diamond", "ball6"])
def test_peer_footprints_match_scipy(rng, footprint):
    image = random_image(rng, (40,) * (footprint.ndim - 1) + (70,), np.uint8)
    for mode in MODES:
        for name in ["grey_erosion", "grey_dilation"]:
            expected = getattr(scipy_ndimage, name)(image, footprint=footprint, mode=mode, cval=9)
            ours = getattr(ndimage, name)(image, footprint=footprint, mode=mode, cval=9)
            np.testing.assert_array_equal(ours, expected, err_msg=f"{name}, {mode}")


@pytest.mark.parametrize("nan_share", [0.02, 0.5, 1.0])
def test_nan_keeps_its_rank_through_chords(rng, nan_share):
    for dtype in [np.float32, np.float64]:
        image = nan_image(rng, (11, 45), dtype, nan_share)
        footprint = chord_footprint(rng, (3, 21))
        for mode, cval in [("reflect", 0.0), ("wrap", 0.0), ("constant", np.nan),
                           ("constant", -2.5)]:
            for name, maximum, reflected in [("grey_erosion", False, False),
                                             ("grey_dilation", True, True)]:
                ours = getattr(ndimage, name)(image, footprint=footprint, mode=mode, cval=cval)
                model_footprint = footprint[::-1, ::-1] if reflected else footprint
                expected = sorted_window_model(image, model_footprint, mode, cval, maximum)
                np.testing.assert_array_equal(ours, expected, err_msg=f"{name}, {mode}, {cval}")
