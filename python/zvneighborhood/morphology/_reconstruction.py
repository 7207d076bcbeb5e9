"""Morphological reconstruction, as scikit-image 0.19's reconstruction has
it."""

import numpy as np

from .. import _core
from ..ndimage import _support

_BEYOND_MASK = {
    "dilation": ("Intensity of seed image must be less than that of the mask image for "
                 "reconstruction by dilation."),
    "erosion": ("Intensity of seed image must be greater than that of the mask image for "
                "reconstruction by erosion."),
}


def _footprint_and_origin(footprint, offset, ndim):
    """The footprint as a contiguous bool array, and the origin of its
    centre (offset) relative to its middle element."""
    footprint = np.ones([3] * ndim, bool) if footprint is None else footprint.astype(bool)
    if footprint.ndim != ndim:
        raise ValueError(f"footprint of {footprint.ndim} dimensions for an image of {ndim}")
    if offset is None:
        if not all(extent % 2 == 1 for extent in footprint.shape):
            raise ValueError("Footprint dimensions must all be odd")
        offset = [extent // 2 for extent in footprint.shape]
    else:
        offset = [int(o) for o in np.atleast_1d(offset)]
        if len(offset) != footprint.ndim:
            raise ValueError("Offset and footprint ndims must be equal.")
        if not all(0 <= o < extent for o, extent in zip(offset, footprint.shape)):
            raise ValueError("Offset must be included inside footprint")
    origin = [o - extent // 2 for o, extent in zip(offset, footprint.shape)]
    return np.ascontiguousarray(footprint), origin


def reconstruction(seed, mask, method="dilation", footprint=None, offset=None):
    """Morphological reconstruction: the values of ``seed`` spread from each
    pixel to its neighbors under ``footprint`` (centred at ``offset``) as far
    as ``mask`` allows, by dilation (the seed at most the mask, values
    rising) or erosion (the seed at least the mask, values falling). The
    result is float64.

    >>> reconstruction(np.array([0, 0, 5, 0, 0, 0]), np.array([1, 6, 6, 3, 0, 4]))
    array([1., 5., 5., 3., 0., 0.])
    >>> reconstruction(np.array([9, 9, 2, 9]), np.array([1, 3, 2, 0]), method="erosion")
    array([3., 3., 2., 2.])
    """
    assert tuple(seed.shape) == tuple(mask.shape)
    native = (seed.dtype == mask.dtype
              and seed.dtype.newbyteorder("=") in _support.IMAGE_DTYPES)
    if seed.dtype.kind in "SU" or mask.dtype.kind in "SU":
        # scikit-image's first step, numpy's minimum, has no loop for strings.
        raise TypeError("reconstruction of string images is not supported")
    if not native:
        # Mixed or unsupported dtypes compare as numpy compares them, and are
        # reconstructed in float64, as scikit-image reconstructs every image.
        if method in _BEYOND_MASK and np.any(seed > mask if method == "dilation" else seed < mask):
            raise ValueError(_BEYOND_MASK[method])
        seed = np.asarray(seed, dtype=np.float64)
        mask = np.asarray(mask, dtype=np.float64)
    footprint, origin = _footprint_and_origin(footprint, offset, seed.ndim)
    if method not in _BEYOND_MASK:
        raise ValueError("Reconstruction method can be one of 'erosion' or 'dilation'. "
                         f"Got '{method}'.")
    if seed.ndim == 0:
        # One pixel of a line: the operations library wants a dimension.
        return reconstruction(seed.reshape(1), mask.reshape(1), method, np.ones(1, bool))[0]
    result = np.empty(seed.shape, seed.dtype.newbyteorder("="))
    _core.reconstruction(seed, mask, result, _support.footprint(footprint, origin),
                         getattr(_core.ReconstructionMethod, method))
    return result.astype(np.float64, copy=False)
