"""NaN in minimum and maximum filters and grey morphology: NaN ranks above
every number, as numpy.sort ranks it, whatever order the pixels are visited
in. Checked against a numpy model (sort each window) and against the rank
filters, on images with infinities and any share of NaN."""

import numpy as np
import pytest
from numpy.lib.stride_tricks import sliding_window_view

from zvneighborhood import ndimage

NUMPY_PAD = {"reflect": "symmetric", "mirror": "reflect", "nearest": "edge", "wrap": "wrap",
             "constant": "constant"}


def sorted_window_model(image, footprint, mode, cval, maximum):
    """The last (maximum) or first (minimum) of each window's values in
    numpy.sort's order, the window centred at footprint.shape // 2."""
    widths = [(extent // 2, extent - 1 - extent // 2) for extent in footprint.shape]
    extra = {"constant_values": cval} if mode == "constant" else {}
    padded = np.pad(image, widths, mode=NUMPY_PAD[mode], **extra)
    values = sliding_window_view(padded, footprint.shape)[..., footprint]
    ordered = np.sort(values, axis=-1)
    return ordered[..., -1] if maximum else ordered[..., 0]


def nan_image(rng, shape, dtype, nan_share):
    image = (rng.random(shape) * 20 - 10).astype(dtype)
    image[rng.random(shape) < 0.05] = np.inf
    image[rng.random(shape) < 0.05] = -np.inf
    image[rng.random(shape) < nan_share] = np.nan
    return image


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("nan_share", [0.05, 0.3, 0.8, 1.0])
def test_nan_ranks_above_every_number(rng, dtype, nan_share):
    for shape in [(40,), (9, 11), (7, 6, 8)]:
        for mode, cval in [("reflect", 0.0), ("mirror", 0.0), ("nearest", 0.0), ("wrap", 0.0),
                           ("constant", 1.5), ("constant", np.nan)]:
            image = nan_image(rng, shape, dtype, nan_share)
            footprint = rng.random(tuple(rng.choice([1, 3, 5], len(shape)))) < 0.7
            footprint.flat[footprint.size // 2] = True
            case = f"{image!r}, footprint={footprint!r}, mode={mode!r}, cval={cval}"
            for name, maximum, reflected in [("minimum_filter", False, False),
                                             ("maximum_filter", True, False),
                                             ("grey_erosion", False, False),
                                             ("grey_dilation", True, True)]:
                ours = getattr(ndimage, name)(image, footprint=footprint, mode=mode, cval=cval)
                model_footprint = (footprint[(slice(None, None, -1),) * footprint.ndim]
                                   if reflected else footprint)
                expected = sorted_window_model(image, model_footprint, mode, cval, maximum)
                np.testing.assert_array_equal(ours, expected, err_msg=f"{name}({case})")
            for name, rank in [("minimum_filter", 0), ("maximum_filter", -1)]:
                np.testing.assert_array_equal(
                    getattr(ndimage, name)(image, footprint=footprint, mode=mode, cval=cval),
                    ndimage.rank_filter(image, rank, footprint=footprint, mode=mode, cval=cval),
                    err_msg=f"{name} against rank {rank}: {case}")


def test_nan_in_box_filters_and_non_flat_structures(rng):
    image = nan_image(rng, (9, 11), np.float64, 0.2)
    for size in [3, (1, 7), (5, 2)]:
        footprint = np.ones(np.broadcast_to(size, (2,)), bool)
        np.testing.assert_array_equal(ndimage.grey_dilation(image, size=size),
                                      ndimage.grey_dilation(image, footprint=footprint))
        np.testing.assert_array_equal(ndimage.minimum_filter(image, size=size),
                                      ndimage.rank_filter(image, 0, size=size))
    # A structure shifts each term; NaN stays NaN and still ranks highest.
    structure = rng.integers(-3, 4, (3, 3)).astype(float)
    eroded = ndimage.grey_erosion(image, structure=structure, mode="nearest")
    padded = np.pad(image, 1, mode="edge")
    terms = np.stack([padded[i:i + 9, j:j + 11] - structure[i, j]
                      for i in range(3) for j in range(3)], axis=-1)
    np.testing.assert_array_equal(eroded, np.sort(terms, axis=-1)[..., 0])
