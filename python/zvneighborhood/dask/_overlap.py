"""A local operation over a chunked array: each chunk grown by the
operation's reach with its neighbours' pixels, filtered with the boundary
mode itself, and trimmed back. The array's true edges then see the mode as
the whole-array function applies it, and chunk faces see real neighbours."""

import operator

import dask.array as da
import numpy as np

WRAP_MODES = frozenset(["wrap", "grid-wrap"])


def reach(extents, origins):
    """Per axis, the farthest a footprint of these extents and origins reads
    from its centre on either side: an overlap deep enough for both the
    operation and its reflected form (opening and closing use both)."""
    return [extent // 2 + abs(operator.index(origin)) if extent else 0
            for extent, origin in zip(extents, origins)]


def as_dask(array):
    return array if isinstance(array, da.Array) else da.asarray(array)


def check_output(output):
    """Chunked results are new dask arrays: output may name their dtype only."""
    if isinstance(output, np.ndarray) or isinstance(output, da.Array):
        raise TypeError("output must be a dtype (or None) for dask arrays; store the result "
                        "into an array with dask.array.store")
    return output


def map_with_overlap(block_function, arrays, depths, modes, dtype):
    """block_function(*blocks) over arrays (the image first, then arrays of
    its shape such as a mask), each block grown by depths[axis] pixels; an
    axis in a wrap mode takes its overlap periodically, from the far side."""
    image = arrays[0]
    # An axis the reach spans whole is kept in one chunk, where the function
    # applies the mode itself, however many times it folds over.
    whole = {axis: -1 for axis, depth in enumerate(depths)
             if depth and depth >= image.shape[axis] and len(image.chunks[axis]) > 1}
    if whole:
        arrays = [array.rechunk(whole) for array in arrays]
    depths = {axis: 0 if depth >= image.shape[axis] else depth
              for axis, depth in enumerate(depths)}
    boundary = {axis: "periodic" if modes[axis] in WRAP_MODES else "none"
                for axis in range(image.ndim)}
    if not any(depths.values()):
        return da.map_blocks(block_function, *arrays, dtype=dtype)
    return da.map_overlap(block_function, *arrays, depth=depths, boundary=boundary, dtype=dtype,
                          trim=True)
