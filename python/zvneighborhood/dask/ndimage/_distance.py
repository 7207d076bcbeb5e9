"""The distance transforms across chunks: one pass per axis, the array
rechunked before each so that every chunk holds whole lines of that axis.
The exact Euclidean transform carries the squared distances from pass to
pass in float64, its passes the whole-array transform's own, so that the
result equals it bit for bit on any chunking. The chamfer transform under
the two metrics that separate by axis (taxicab and chessboard) carries its
int32 distances the same way; other metrics have no such passes."""

import dask.array as da
import numpy as np

from ... import _core
from ...ndimage._distance import _binary_input, _metric_mask, _spacing
from ...ndimage._support import footprint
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


def _first_chamfer_pass(block, axis, metric, threads):
    distances = np.empty(block.shape, np.int32)
    _core.chamfer_distance_pass(_binary_input(block), axis, metric, distances, threads)
    return distances


def _later_chamfer_pass(block, axis, metric, threads):
    distances = np.array(block, dtype=np.int32, copy=True)
    _core.chamfer_distance_pass(None, axis, metric, distances, threads)
    return distances


def distance_transform_cdt(input, metric="chessboard", return_distances=True,
                           return_indices=False, distances=None, indices=None, *, threads=1):
    """zvneighborhood.ndimage.distance_transform_cdt over a dask array: a
    dask array of the distances (int32), equal to the whole-array
    transform's on any chunking. metric is 'chessboard', a taxicab name or a
    structure equal to one of the two (its centre aside); other structures,
    the indices and a caller's distances array raise NotImplementedError."""
    if return_indices or indices is not None or distances is not None or not return_distances:
        raise NotImplementedError("the chunked chamfer transform gives the distances only")
    threads = check_threads(threads)
    array = as_dask(input)
    if array.ndim == 0:
        array = array.reshape(1)
    mask = np.array(_metric_mask(metric, array.ndim), dtype=bool)
    centre = (1,) * array.ndim
    mask[centre] = True
    cube = mask.all()
    axes = np.zeros_like(mask)
    axes[centre] = True
    for axis in range(array.ndim):
        for step in (0, 2):
            axes[centre[:axis] + (step,) + centre[axis + 1:]] = True
    if not cube and not np.array_equal(mask, axes):
        raise NotImplementedError("the chunked chamfer transform takes the taxicab and chessboard "
                                  "metrics only")
    shape = footprint(mask, [0] * mask.ndim)
    for axis in range(array.ndim):
        work = _first_chamfer_pass if axis == 0 else _later_chamfer_pass
        array = array.rechunk({axis: -1}).map_blocks(work, axis, shape, threads, dtype=np.int32)
    return array
