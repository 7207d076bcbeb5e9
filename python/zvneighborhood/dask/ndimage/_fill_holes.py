"""Filling holes across chunks: background not reached from outside the
array is foreground. With the structure centred, the reached background is
the background's components that touch a face of the array the structure
reaches across, found as labelling finds components. A shifted origin
makes reaching one-way, so there the background reached is grown chunk by
chunk until nothing changes."""

import dask.array as da
import numpy as np

from .._overlap import as_dask, check_output
from .._whole import whole_array_function
from ._components import component_values
from ._repeated import repeated


def binary_fill_holes(input, structure=None, output=None, origin=0):
    """zvneighborhood.ndimage.binary_fill_holes over a dask array. With a
    nonzero origin this computes (the passes depend on the data) and
    returns a dask array of the result."""
    whole_fill = whole_array_function("ndimage", "binary_fill_holes")
    input = as_dask(input)
    check_output(output)
    dtype = whole_fill(np.zeros((1,) * input.ndim, input.dtype), structure, output, origin).dtype
    if structure is None:
        structure = whole_array_function("ndimage", "generate_binary_structure")(input.ndim, 1)
    structure = np.asarray(structure, dtype=bool)
    origins = list(origin) if np.ndim(origin) else [origin] * input.ndim
    if not any(origins):
        # Reaching by a centred structure and by its reflection is the same.
        connected = structure | structure[(slice(None, None, -1),) * structure.ndim]
        return component_values(input == 0, connected, _unreached, dtype)[0]
    # Growing the background from the border, as the whole-array function
    # does, and keeping what it does not reach.
    reached = repeated("binary_dilation", da.zeros(input.shape, bool, chunks=input.chunks),
                       structure, input == 0, None, 1, origins, False, 1)
    return (~reached).astype(dtype)


def _unreached(roots, firsts, on_border):
    """True for the labels of components no border pixel belongs to, and
    for the foreground (label 0)."""
    reached = np.zeros(len(roots), bool)
    reached[roots[on_border]] = True
    unreached = ~reached[roots]
    unreached[0] = True
    return unreached, None
