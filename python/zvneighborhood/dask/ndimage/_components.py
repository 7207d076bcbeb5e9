"""Connected components across chunks. Each chunk is labelled on its own on
the workers; one task gathers what crosses chunk faces (the label layers on
either side of each face, and where each label first appears), merges the
labels the structure connects across faces, and gives each component a
value; each chunk is then labelled again and its labels replaced by their
components' values, so that no chunk's labels are held between the passes."""

import itertools

import dask
import dask.array as da
import numpy as np

from ... import _core
from ...ndimage import _support
from .._whole import whole_array_function


def component_values(image, structure, values_of, dtype):
    """(each pixel's component's value as a dask array of dtype, the delayed
    (tables, extra)): values_of(roots, firsts, on_border) gives a value per
    global label from each label's smallest connected label, the raster index
    of its first pixel, and whether it lies on a face of the array the
    structure reaches across; extra is what values_of returns beside them."""
    starts = [np.cumsum((0,) + chunks[:-1]) for chunks in image.chunks]
    summaries = [
        dask.delayed(_summarise, pure=True)(block, structure, [s[i] for s, i in zip(starts, index)],
                                            image.shape)
        for index, block in zip(np.ndindex(*image.numblocks), image.to_delayed().ravel())]
    merged = dask.delayed(_merge, pure=True)(summaries, image.chunks, structure, values_of)
    return da.map_blocks(_renumber, image, merged, structure, dtype, dtype=dtype), merged


def _label_block(block, structure):
    return whole_array_function("ndimage", "label")(block, structure)


def _summarise(block, structure, start, shape):
    """A chunk's label count, the global raster index at which each of its
    labels first appears, and its first and last label layers on each axis."""
    labels, count = _label_block(block, structure)
    # Labels are numbered by first appearance, so the running maximum of the
    # raster climbs through them in order, first reaching k where k first is.
    climbing = np.maximum.accumulate(labels.ravel())
    local_firsts = np.searchsorted(climbing, np.arange(1, count + 1))
    coordinates = np.unravel_index(local_firsts, block.shape) if block.ndim else ()
    strides = np.cumprod((tuple(shape[1:]) + (1,))[::-1])[::-1]
    firsts = np.zeros(count, np.int64)
    for axis_coordinates, axis_start, stride in zip(coordinates, start, strides):
        firsts += (axis_coordinates + axis_start) * stride
    # Copies: a view would keep the chunk's labels alive with the summary.
    first_layers = [labels[(slice(None),) * axis + (slice(0, 1),)].copy()
                    for axis in range(block.ndim)]
    last_layers = [labels[(slice(None),) * axis + (slice(-1, None),)].copy()
                   for axis in range(block.ndim)]
    return int(count), firsts, first_layers, last_layers


def _face_plane(summaries, chunks, offsets, axis, index, side):
    """The global labels of the layer of one side of the faces between chunk
    index and index + 1 along axis, across the whole array."""
    numblocks = [len(c) for c in chunks]
    shape = [sum(c) for c in chunks]
    shape[axis] = 1
    plane = np.zeros(shape, np.int64)
    starts = [np.cumsum((0,) + c[:-1]) for c in chunks]
    block_axis_index = index if side == "last" else index + 1
    ranges = [range(n) if a != axis else [block_axis_index] for a, n in enumerate(numblocks)]
    for block_index in itertools.product(*ranges):
        flat = np.ravel_multi_index(block_index, numblocks)
        _, _, first_layers, last_layers = summaries[flat]
        layer = (last_layers if side == "last" else first_layers)[axis]
        window = tuple(slice(0, 1) if a == axis else slice(starts[a][i], starts[a][i] + chunks[a][i])
                       for a, i in enumerate(block_index))
        plane[window] = np.where(layer > 0, layer + offsets[flat], 0)
    return plane


def _roots(count, pairs):
    """Each label's smallest connected label: labels sharing a pair merged
    repeatedly, each pass followed by jumping to the parent's parent."""
    parent = np.arange(count + 1)
    a, b = pairs
    while True:
        smaller = np.minimum(parent[a], parent[b])
        before = parent.copy()
        np.minimum.at(parent, a, smaller)
        np.minimum.at(parent, b, smaller)
        while True:
            jumped = parent[parent]
            if np.array_equal(jumped, parent):
                break
            parent = jumped
        if np.array_equal(parent, before):
            return parent


def _on_border(summaries, chunks, offsets, total, connected):
    """Which global labels have a pixel on a face of the array that the
    structure reaches across (a face of an axis it has offsets along)."""
    on_border = np.zeros(total + 1, bool)
    numblocks = [len(c) for c in chunks]
    for flat, index in enumerate(np.ndindex(*numblocks)):
        _, _, first_layers, last_layers = summaries[flat]
        for axis in range(len(chunks)):
            if not np.take(connected, [0], axis).any():
                continue
            layers = ([first_layers[axis]] if index[axis] == 0 else []) + \
                ([last_layers[axis]] if index[axis] == numblocks[axis] - 1 else [])
            for layer in layers:
                on_border[layer[layer > 0] + offsets[flat]] = True
    return on_border


def _merge(summaries, chunks, structure, values_of):
    """(each chunk's table from its labels to their values, values_of's extra)."""
    counts = np.array([summary[0] for summary in summaries], np.int64)
    offsets = np.concatenate([[0], np.cumsum(counts)[:-1]])
    total = int(counts.sum())
    firsts = np.concatenate([np.zeros(1, np.int64)] + [summary[1] for summary in summaries])
    connected = structure | structure[(slice(None, None, -1),) * structure.ndim]
    neighbors = _support.footprint(np.ascontiguousarray(connected), [0] * structure.ndim)
    pairs = [np.zeros((2, 0), np.int64)]
    for axis, axis_chunks in enumerate(chunks):
        for index in range(len(axis_chunks) - 1):
            low = _face_plane(summaries, chunks, offsets, axis, index, "last")
            high = _face_plane(summaries, chunks, offsets, axis, index, "first")
            pairs.append(_core.label_equivalences_across_face(low, high, axis, neighbors).T)
    roots = _roots(total, np.concatenate(pairs, axis=1))
    values, extra = values_of(roots, firsts, _on_border(summaries, chunks, offsets, total,
                                                         connected))
    tables = [np.concatenate([values[:1], values[offset + 1:offset + count + 1]])
              for offset, count in zip(offsets, counts)]
    return tables, extra


def _renumber(block, merged, structure, dtype, block_info=None):
    tables, _ = merged
    location = block_info[0]["chunk-location"]
    flat = np.ravel_multi_index(location, block_info[0]["num-chunks"])
    labels, _ = _label_block(block, structure)
    return tables[flat].astype(dtype)[labels]
