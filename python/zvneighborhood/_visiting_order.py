"""The order in which scikit-image's region-growing functions visit a
pixel's neighbours, which decides their ties: the footprint's elements in C
order, sorted by distance from the centre with numpy's default (unstable)
sort, the first of them (the centre, when the footprint holds it) left
out."""

import numpy as np


def visiting_offsets(footprint, center):
    """The (neighbours, ndim) int64 offsets of footprint's true elements
    from center, in scikit-image's visiting order."""
    offsets = np.stack(np.nonzero(footprint), axis=-1) - np.asarray(center)
    distances = np.sqrt(np.sum(offsets.astype(np.float64) ** 2, axis=1))
    return np.ascontiguousarray(offsets[np.argsort(distances)][1:], dtype=np.int64)


def native_contiguous(array):
    """array in C order, aligned and of native byte order, copied only when
    needed."""
    result = np.ascontiguousarray(array, dtype=array.dtype.newbyteorder("="))
    return result if result.flags.aligned else result.copy()
