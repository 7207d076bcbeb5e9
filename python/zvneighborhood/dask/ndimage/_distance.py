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
    _core.euclidean_distance_pass(_binary_input(block), axis, spacing, squares, None, roots,
                                  threads)
    return squares


def _later_pass(block, axis, spacing, roots, threads):
    squares = np.array(block, dtype=np.float64, copy=True)
    _core.euclidean_distance_pass(None, axis, spacing, squares, None, roots, threads)
    return squares


# With indices a block carries both: plane 0 the squares (float64 bits in
# int64), planes 1 to ndim the indices along each axis.
def _first_pass_with_indices(block, axis, spacing, roots, threads):
    both = np.empty((block.ndim + 1,) + block.shape, np.int64)
    _core.euclidean_distance_pass(_binary_input(block), axis, spacing, both[0].view(np.float64),
                                  both[1:], roots, threads)
    return both


def _later_pass_with_indices(block, axis, spacing, roots, threads):
    both = np.array(block, copy=True)
    _core.euclidean_distance_pass(None, axis, spacing, both[0].view(np.float64), both[1:],
                                  roots, threads)
    return both


def _squares_plane(block):
    return block.view(np.float64)


def distance_transform_edt(input, sampling=None, return_distances=True, return_indices=False,
                           distances=None, indices=None, *, threads=1):
    """zvneighborhood.ndimage.distance_transform_edt over a dask array: dask
    arrays of the distances (float64) and, with return_indices, the indices
    ((ndim,) + shape, int32), as the whole-array function returns them and
    equal to its bit for bit on any chunking. Caller's arrays (distances,
    indices) are not built for chunked arrays and raise NotImplementedError.
    With indices each chunk carries 8 bytes per pixel per axis more between
    the passes."""
    if distances is not None or indices is not None:
        raise NotImplementedError("the chunked Euclidean transform returns new arrays only")
    if not return_distances and not return_indices:
        raise RuntimeError("at least one of return_distances/return_indices must be True")
    threads = check_threads(threads)
    array = as_dask(input)
    if array.ndim == 0:
        array = array.reshape(1)
    spacing = _spacing(sampling, array.ndim, array.shape) or [1.0] * array.ndim
    last = array.ndim - 1
    chunks = array.chunks
    if not return_indices:
        for axis in range(array.ndim):
            work = _first_pass if axis == 0 else _later_pass
            array = array.rechunk(_whole_along(chunks, axis)).map_blocks(
                work, axis, spacing[axis], axis == last, threads, dtype=np.float64)
        return array
    first = array.rechunk(_whole_along(chunks, 0))
    both = first.map_blocks(
        _first_pass_with_indices, 0, spacing[0], last == 0, threads, dtype=np.int64,
        new_axis=0, chunks=((array.ndim + 1,),) + first.chunks)
    for axis in range(1, array.ndim):
        both = both.rechunk((-1,) + _whole_along(chunks, axis)).map_blocks(
            _later_pass_with_indices, axis, spacing[axis], axis == last, threads,
            dtype=np.int64)
    found = both[1:].astype(np.int32)
    if not return_distances:
        return found
    return both[0].map_blocks(_squares_plane, dtype=np.float64), found


def _whole_along(chunks, axis):
    """The input's chunking with one axis whole: each pass holds whole lines
    of its axis and no more, so the chunks never grow into the whole volume."""
    return tuple(-1 if other == axis else sizes for other, sizes in enumerate(chunks))


# The passes take the metric's mask, and build its footprint where they
# run: a compiled Footprint does not pickle, and worker processes receive
# the tasks pickled.
def _first_chamfer_pass(block, axis, mask, threads):
    distances = np.empty(block.shape, np.int32)
    _core.chamfer_distance_pass(_binary_input(block), axis, footprint(mask, [0] * mask.ndim),
                                distances, threads)
    return distances


def _later_chamfer_pass(block, axis, mask, threads):
    distances = np.array(block, dtype=np.int32, copy=True)
    _core.chamfer_distance_pass(None, axis, footprint(mask, [0] * mask.ndim), distances, threads)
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
    chunks = array.chunks
    for axis in range(array.ndim):
        work = _first_chamfer_pass if axis == 0 else _later_chamfer_pass
        array = array.rechunk(_whole_along(chunks, axis)).map_blocks(
            work, axis, mask, threads, dtype=np.int32)
    return array
