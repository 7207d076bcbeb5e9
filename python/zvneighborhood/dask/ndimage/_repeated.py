"""Binary erosion and dilation repeated until nothing changes, across
chunks. With the structure's centre in it, each repeat only removes (or
adds) pixels, so chunks can repeat on their own with their neighbours'
latest pixels around them until no chunk changes. Where the overlap ends
inside the array, the border value that cannot remove (or add) a pixel
stands in for the pixels beyond; the array's own border value lies in a
ring around the array that the mask keeps fixed."""

import functools

import dask.array as da
import numpy as np

from ...ndimage import _support
from .._overlap import as_dask, check_output, reach
from .._propagation import until_stable
from .._whole import whole_array_function

# The border value at an overlap's end: never what removes or adds a pixel.
_NEUTRAL_BORDER = {"binary_erosion": 1, "binary_dilation": 0}


def repeated(name, input, structure, mask, output, border_value, origin, brute_force, threads):
    """zvneighborhood.ndimage's name (binary_erosion or binary_dilation)
    with iterations < 1 over a dask array. Computes (the passes depend on
    the data) and returns a dask array."""
    function = whole_array_function("ndimage", name)
    input = as_dask(input)
    check_output(output)
    probe = np.zeros((1,) * input.ndim, input.dtype)
    dtype = function(probe, structure, 0, None, output, border_value, origin, brute_force,
                     threads=threads).dtype
    if structure is None:
        structure = whole_array_function("ndimage", "generate_binary_structure")(input.ndim, 1)
    structure = np.asarray(structure, dtype=bool)
    origins = [int(o) for o in _support.normalize_sequence(origin, input.ndim)]
    centre = tuple(extent // 2 + o for extent, o in zip(structure.shape, origins))
    if not structure[centre]:
        raise NotImplementedError("repeating until nothing changes across chunks with a "
                                  "structure that lacks its centre")
    changeable = da.ones(input.shape, bool, chunks=input.chunks) if mask is None else \
        as_dask(mask) != 0
    if changeable.shape != input.shape:
        raise RuntimeError("mask and input must have equal sizes")
    depths = reach(structure.shape, origins)
    ring = [(depth, depth) for depth in depths]
    state = da.pad(input != 0, ring, constant_values=bool(border_value))
    changeable = da.pad(changeable.rechunk(input.chunks), ring, constant_values=False)
    step = functools.partial(_repeat_block, function, structure, origins,
                             _NEUTRAL_BORDER[name], brute_force, threads)
    result = until_stable(step, state, [changeable.rechunk(state.chunks)], depths, bool)
    inside = tuple(slice(depth, depth + extent) for depth, extent in zip(depths, input.shape))
    return result[inside].astype(dtype)


def _repeat_block(function, structure, origins, border_value, brute_force, threads, state,
                  changeable):
    return function(state, structure, 0, changeable, None, border_value, origins, brute_force,
                    threads=threads)
