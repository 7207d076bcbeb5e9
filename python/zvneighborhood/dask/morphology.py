"""Chunked forms of zvneighborhood.morphology."""

import functools

import numpy as np

from ._overlap import as_dask
from ._propagation import until_stable
from ._whole import whole_array_function


def reconstruction(seed, mask, method="dilation", footprint=None, offset=None):
    """zvneighborhood.morphology.reconstruction over dask arrays: propagated
    across chunks until nothing changes, equal to the whole-array result.
    Computes (the passes depend on the data) and returns a dask array."""
    whole_reconstruction = whole_array_function("morphology", "reconstruction")
    seed = as_dask(seed)
    mask = as_dask(mask)
    if seed.shape != mask.shape:
        raise ValueError("seed and mask must have the same shape")
    probe_shape = (1,) * seed.ndim
    dtype = whole_reconstruction(np.zeros(probe_shape, seed.dtype), np.zeros(probe_shape, mask.dtype),
                                 method, footprint, offset).dtype
    extents = np.shape(footprint) if footprint is not None else (3,) * seed.ndim
    centres = [extent // 2 for extent in extents] if offset is None else list(offset)
    depths = [max(centre, extent - 1 - centre) for centre, extent in zip(centres, extents)]
    step = functools.partial(_reconstruct_block, whole_reconstruction, method, footprint, offset)
    return until_stable(step, seed, [mask.rechunk(seed.chunks)], depths, dtype)


def _reconstruct_block(whole_reconstruction, method, footprint, offset, state, mask):
    return whole_reconstruction(state, mask, method, footprint, offset)
