"""The exact Euclidean distance transform across chunks: one pass per axis,
the array rechunked before each so that every chunk holds whole lines of
that axis, the squared distances carried from pass to pass in float64. The
passes are the whole-array transform's own, so the result equals it bit for
bit on any chunking."""

import dask.array as da
import numpy as np

from ... import _core
from ...ndimage._distance import _binary_input, _spacing
from ...ndimage._support import check_threads
from .._overlap import as_dask


def _first_pass(block, axis, spacing, roots, threads):
    squares = np.empty(block.shape, np.float64)
    _core.euclidean_distance_pass(_binary_input(block), axis, spacing, squares, roots, threads)
    return squares


def _later_pass(block, axis, spacing, roots, threads):
    squares = np.array(block, dtype=np.float64, copy=True)
    _core.euclidean_distance_pass(None, axis, spacing, squares, roots, threads)
    return squares


def distance_transform_edt(input, sampling=None, return_distances=True, return_indices=False,
                           distances=None, indices=None, *, threads=1):
    """zvneighborhood.ndimage.distance_transform_edt over a dask array: a
    dask array of the distances (float64). The indices (return_indices,
    indices) and a caller's distances array are not built for chunked
    arrays and raise NotImplementedError."""
    if return_indices or indices is not None or distances is not None or not return_distances:
        raise NotImplementedError("the chunked Euclidean transform gives the distances only")
    threads = check_threads(threads)
    array = as_dask(input)
    if array.ndim == 0:
        array = array.reshape(1)
    spacing = _spacing(sampling, array.ndim, array.shape) or [1.0] * array.ndim
    for axis in range(array.ndim):
        work = _first_pass if axis == 0 else _later_pass
        array = array.rechunk({axis: -1}).map_blocks(
            work, axis, spacing[axis], axis == array.ndim - 1, threads, dtype=np.float64)
    return array
