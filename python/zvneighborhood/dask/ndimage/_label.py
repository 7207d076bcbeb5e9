"""Labelling across chunks. Each chunk is labelled on its own on the
workers; one task gathers what crosses chunk faces (the label layers on
either side of each face, and where each label first appears), merges the
labels the structure connects across faces, and numbers the components in
raster order of first appearance; each chunk is then labelled again and
renumbered by table, so that no chunk's labels are held between the passes."""

import itertools

import dask
import dask.array as da
import numpy as np

from .._overlap import as_dask, check_output
from .._whole import whole_array_function


def label(input, structure=None, output=None):
    """zvneighborhood.ndimage.label over a dask array: (labels, count), a
    dask array equal to the whole-array labelling, numbering included, and a
    0-d dask array. output may name the labels' dtype."""
    whole_label = whole_array_function("ndimage", "label")
    input = as_dask(input)
    check_output(output)
    # The whole-array function checks structure and output on one pixel.
    probe = np.zeros((1,) * input.ndim, input.dtype)
    dtype = whole_label(probe, structure, output)[0].dtype
    if structure is None:
        structure = whole_array_function("ndimage", "generate_binary_structure")(input.ndim, 1)
    structure = np.asarray(structure, dtype=bool)
    starts = [np.cumsum((0,) + chunks[:-1]) for chunks in input.chunks]
    summaries = [
        dask.delayed(_summarise, pure=True)(block, structure, [s[i] for s, i in zip(starts, index)],
                                            input.shape)
        for index, block in zip(np.ndindex(*input.numblocks), input.to_delayed().ravel())]
    merged = dask.delayed(_merge, pure=True)(summaries, input.chunks, structure)
    labels = da.map_blocks(_renumber, input, merged, structure, dtype, dtype=dtype)
    count = da.from_delayed(merged[1], shape=(), dtype=np.intp)
    return labels, count


def _label_block(block, structure):
    return whole_array_function("ndimage", "label")(block, structure)


def _summarise(block, structure, start, shape):
    """A chunk's label count, the global raster index at which each of its
    labels first appears, and its first and last label layers on each axis."""
    labels, count = _label_block(block, structure)
    flat = labels.ravel()
    foreground = np.flatnonzero(flat)
    values = flat[foreground]
    # Labels are numbered by first appearance: each first appears where the
    # value exceeds every value before it.
    new = np.empty(values.shape, bool)
    new[:1] = True
    new[1:] = values[1:] > np.maximum.accumulate(values)[:-1]
    coordinates = np.unravel_index(foreground[new], block.shape)
    firsts = np.ravel_multi_index(
        [c + s for c, s in zip(coordinates, start)], shape).astype(np.int64)
    first_layers = [np.take(labels, [0], axis) for axis in range(block.ndim)]
    last_layers = [np.take(labels, [-1], axis) for axis in range(block.ndim)]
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


def _face_pairs(low, high, steps):
    """The pairs (low[p], high[p + step]) of labels both nonzero, steps being
    the structure's offsets along the face, p + step inside the plane."""
    pairs = []
    for step in steps:
        low_window = tuple(slice(max(0, -s), n - max(0, s)) for s, n in zip(step, low.shape))
        high_window = tuple(slice(max(0, s), n - max(0, -s)) for s, n in zip(step, low.shape))
        a = low[low_window].ravel()
        b = high[high_window].ravel()
        touching = (a > 0) & (b > 0)
        pairs.append(np.stack([a[touching], b[touching]]))
    return np.unique(np.concatenate(pairs, axis=1), axis=1) if pairs else np.zeros((2, 0), int)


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


def _merge(summaries, chunks, structure):
    """(each chunk's renumbering table, the component count)."""
    counts = np.array([summary[0] for summary in summaries], np.int64)
    offsets = np.concatenate([[0], np.cumsum(counts)[:-1]])
    total = int(counts.sum())
    firsts = np.concatenate([np.zeros(1, np.int64)] + [summary[1] for summary in summaries])
    connected = structure | structure[(slice(None, None, -1),) * structure.ndim]
    offsets_of_structure = np.argwhere(connected) - 1
    pairs = [np.zeros((2, 0), np.int64)]
    for axis, axis_chunks in enumerate(chunks):
        # The structure's offsets crossing a face forward along this axis,
        # as steps within the plane.
        steps = [tuple(0 if a == axis else s for a, s in enumerate(d))
                 for d in offsets_of_structure if d[axis] == 1]
        for index in range(len(axis_chunks) - 1):
            low = _face_plane(summaries, chunks, offsets, axis, index, "last")
            high = _face_plane(summaries, chunks, offsets, axis, index, "first")
            pairs.append(_face_pairs(low, high, steps))
    roots = _roots(total, np.concatenate(pairs, axis=1))
    # A component's first pixel is the first of its labels' first pixels.
    component_first = np.full(total + 1, np.iinfo(np.int64).max)
    np.minimum.at(component_first, roots, firsts)
    components = np.flatnonzero(roots == np.arange(total + 1))[1:]
    numbers = np.zeros(total + 1, np.int64)
    numbers[components[np.argsort(component_first[components], kind="stable")]] = \
        np.arange(1, len(components) + 1)
    table = numbers[roots]
    tables = [np.concatenate([[0], table[offset + 1:offset + count + 1]])
              for offset, count in zip(offsets, counts)]
    return tables, len(components)


def _renumber(block, merged, structure, dtype, block_info=None):
    tables, _ = merged
    location = block_info[0]["chunk-location"]
    flat = np.ravel_multi_index(location, block_info[0]["num-chunks"])
    labels, _ = _label_block(block, structure)
    return tables[flat].astype(dtype)[labels]
