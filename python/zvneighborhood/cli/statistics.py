"""``zvnh info``: an image's shape, type and value range, computed part by
part in its own dtype, so that the image is never copied whole (an .npy
file is mapped and read by slabs, a zarr store chunk by chunk)."""

import itertools
import math

import numpy as np

from .reading import decoded, declared

#: Elements per slab: a few MiB of float64 partial sums at most.
SLAB_ELEMENTS = 2**20


def _parts(path, found):
    """The image in parts to reduce one by one: a chunked store chunk by
    chunk (each decoded once), other images in slabs along the first axis."""
    shape, pixels = found.shape, decoded(path, found)
    if not shape:
        yield np.asarray(pixels[()])
        return
    if found.chunks is not None:
        grid = [range(0, extent, chunk) for extent, chunk in zip(shape, found.chunks)]
        for starts in itertools.product(*grid):
            yield np.asarray(pixels[tuple(slice(start, start + chunk)
                                          for start, chunk in zip(starts, found.chunks))])
        return
    rows = max(1, SLAB_ELEMENTS // max(1, math.prod(shape[1:])))
    for start in range(0, shape[0], rows):
        yield np.asarray(pixels[start:start + rows])


def describe(path, limit):
    """One line on the image at ``path``.

    >>> import os, tempfile
    >>> path = os.path.join(tempfile.mkdtemp(), "ramp.npy")
    >>> np.save(path, np.arange(6, dtype=np.uint8).reshape(2, 3))
    >>> describe(path, 2**30)  # doctest: +ELLIPSIS
    '/...ramp.npy: 2 x 3, uint8, min 0, max 5, mean 2.5, nonzero 5'
    """
    with declared(path, limit) as found:
        shape = " x ".join(str(extent) for extent in found.shape)
        size = math.prod(found.shape)
        if size == 0:
            return f"{path}: {shape}, {found.dtype}, empty"
        low = high = None
        total, nonzero = 0.0, 0
        for slab in _parts(path, found):
            # np.minimum and np.maximum keep a NaN, as a whole-array min does.
            low = slab.min() if low is None else np.minimum(low, slab.min())
            high = slab.max() if high is None else np.maximum(high, slab.max())
            total += float(np.add.reduce(slab, axis=None, dtype=np.float64))
            nonzero += int(np.count_nonzero(slab))
    return (f"{path}: {shape}, {found.dtype}, min {float(low):g}, max {float(high):g}, "
            f"mean {total / size:.4g}, nonzero {nonzero}")
