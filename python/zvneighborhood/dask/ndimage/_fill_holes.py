"""Filling holes across chunks: the background reached from outside the
array, grown chunk by chunk until nothing changes; the rest is foreground."""

import functools

import dask.array as da
import numpy as np

from .._overlap import as_dask, check_output, reach
from .._propagation import until_stable
from .._whole import whole_array_function


def binary_fill_holes(input, structure=None, output=None, origin=0):
    """zvneighborhood.ndimage.binary_fill_holes over a dask array. Computes
    (the passes depend on the data) and returns a dask array."""
    whole_fill = whole_array_function("ndimage", "binary_fill_holes")
    dilation = whole_array_function("ndimage", "binary_dilation")
    input = as_dask(input)
    check_output(output)
    dtype = whole_fill(np.zeros((1,) * input.ndim, input.dtype), structure, output, origin).dtype
    extents = np.shape(structure) if structure is not None else (3,) * input.ndim
    origins = origin if np.ndim(origin) else [origin] * input.ndim
    depths = reach(extents, origins)
    # Outside the array counts as reached background: a ring of it, one
    # reach wide, seeds the growth as the whole-array function's border does.
    ring = [(depth, depth) for depth in depths]
    background = da.pad(input == 0, ring, constant_values=True)
    seed = da.pad(da.zeros(input.shape, bool, chunks=input.chunks), ring, constant_values=True)
    step = functools.partial(_grow_block, dilation, structure, origin)
    reached = until_stable(step, seed.rechunk(background.chunks), [background], depths, bool)
    inside = tuple(slice(depth, depth + extent) for depth, extent in zip(depths, input.shape))
    return (~reached[inside]).astype(dtype)


def _grow_block(dilation, structure, origin, state, background):
    return dilation(state, structure, -1, background, None, 0, origin)
