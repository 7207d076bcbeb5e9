"""A local operation over a chunked array: each chunk grown by the
operation's reach with its neighbours' pixels, filtered with the boundary
mode itself, and trimmed back. The array's true edges then see the mode as
the whole-array function applies it, and chunk faces see real neighbours."""

import itertools
import operator

import dask.array as da
import numpy as np
from dask.array.overlap import ensure_minimum_chunksize
from dask.base import tokenize
from dask.highlevelgraph import HighLevelGraph

from .. import _core
from ..ndimage._support import MODES

WRAP_MODES = frozenset(name for name, mode in MODES.items() if mode == _core.BoundaryMode.wrap)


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
    if isinstance(output, (np.ndarray, da.Array)):
        raise TypeError("output must be a dtype (or None) for dask arrays; store the result "
                        "into an array with dask.array.store")
    return output


def map_with_overlap(block_function, arrays, depths, modes, dtype):
    """block_function(*blocks) over arrays (the image first, then arrays of
    its shape such as a mask), each block grown by depths[axis] pixels from
    its neighbours; an axis in a wrap mode takes its overlap periodically,
    from the far side.

    Each chunk hands out its border pieces in one task and each output chunk
    is one task, all in one graph layer, where dask's map_overlap makes a
    task of every piece: on a cluster, the scheduler's cost per task
    outweighs a fast filter's."""
    image = arrays[0]
    # An axis the reach spans whole is kept in one chunk, where the function
    # applies the mode itself, however many times it folds over.
    chunks = [(extent,) if depth and depth >= extent else axis_chunks
              for depth, extent, axis_chunks in zip(depths, image.shape, image.chunks)]
    depths = [0 if depth >= extent else depth for depth, extent in zip(depths, image.shape)]
    # Every chunk at least as deep as the overlap, so that neighbours suffice.
    chunks = tuple(ensure_minimum_chunksize(depth, axis_chunks) if depth else axis_chunks
                   for depth, axis_chunks in zip(depths, chunks))
    arrays = [array.rechunk(chunks) for array in arrays]
    image = arrays[0]
    if not any(depths):
        return da.map_blocks(block_function, *arrays, dtype=dtype)
    periodic = [mode in WRAP_MODES for mode in modes]
    token = tokenize(block_function, arrays, depths, periodic)
    pieces_name = f"border-pieces-{token}"
    name = f"grown-{token}"
    graph = {}
    for index in np.ndindex(*image.numblocks):
        for position, array in enumerate(arrays):
            graph[(pieces_name, position, *index)] = (_border_pieces, (array.name, *index),
                                                      depths)
    directions = [direction for direction in itertools.product((-1, 0, 1), repeat=image.ndim)
                  if any(direction) and all(depth or not step
                                            for depth, step in zip(depths, direction))]
    for index in np.ndindex(*image.numblocks):
        # Lists, which the scheduler fills with the pieces their keys name.
        neighbours = []
        for direction in directions:
            neighbour = _neighbour(index, direction, image.numblocks, periodic)
            if neighbour is not None:
                neighbours.append([direction, [(pieces_name, position, *neighbour)
                                               for position in range(len(arrays))]])
        graph[(name, *index)] = (_grown_and_filtered, block_function,
                                 [(array.name, *index) for array in arrays], neighbours, depths)
    layers = HighLevelGraph.from_collections(name, graph, dependencies=arrays)
    return da.Array(layers, name, chunks, dtype=dtype)


def _neighbour(index, direction, numblocks, periodic):
    """The index of the chunk one step in direction, or None past an edge
    that does not wrap."""
    neighbour = []
    for i, step, count, wraps in zip(index, direction, numblocks, periodic):
        j = i + step
        if not 0 <= j < count:
            if not wraps:
                return None
            j %= count
        neighbour.append(j)
    return tuple(neighbour)


def _border_pieces(block, depths):
    """The pieces of block that its neighbours read, by the direction from
    the reader to block: the first planes for a reader before it along an
    axis, the last for one after, all of them along an axis not crossed.
    Copies, so that a reader holds only its piece."""
    pieces = {}
    for direction in itertools.product((-1, 0, 1), repeat=block.ndim):
        if not any(direction) or not all(d or not s for d, s in zip(depths, direction)):
            continue
        window = tuple(slice(0, d) if s > 0 else slice(n - d, n) if s < 0 else slice(None)
                       for s, d, n in zip(direction, depths, block.shape))
        pieces[direction] = np.ascontiguousarray(block[window])
    return pieces


def _grown_and_filtered(block_function, centres, neighbours, depths):
    """block_function on each array's block grown by its neighbours'
    pieces ([direction, pieces of each array] pairs), trimmed back to the block."""
    neighbours = {tuple(direction): pieces for direction, pieces in neighbours}
    centre_shape = centres[0].shape
    before = [depth if any(d[axis] < 0 for d in neighbours) else 0
              for axis, depth in enumerate(depths)]
    after = [depth if any(d[axis] > 0 for d in neighbours) else 0
             for axis, depth in enumerate(depths)]
    grown = []
    for position, centre in enumerate(centres):
        shape = [b + n + a for b, n, a in zip(before, centre_shape, after)]
        array = np.empty(shape, centre.dtype)
        array[tuple(slice(b, b + n) for b, n in zip(before, centre_shape))] = centre
        for direction, neighbour_pieces in neighbours.items():
            piece = neighbour_pieces[position][direction]
            window = tuple(slice(0, b) if s < 0 else slice(b + n, b + n + a) if s > 0
                           else slice(b, b + n)
                           for s, b, n, a in zip(direction, before, centre_shape, after))
            array[window] = piece
        grown.append(array)
    result = block_function(*grown)
    return result[tuple(slice(b, b + n) for b, n in zip(before, centre_shape))]
