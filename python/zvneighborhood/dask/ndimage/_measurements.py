"""Chunked measurements over labels: each chunk measured by the compiled
module's first pass (the whole-array functions' accumulators, its positions
and boxes moved to the array's frame), the partials merged pairwise in a
tree of tasks, and the whole-array function's result made from the total;
variances take a second tree (squares about the total's means), histograms
add per-region bin counts.
Each returns a dask.delayed object that computes to the whole-array
function's result (float sums within reassociation: the chunks add apart)."""

import itertools

import dask
import dask.array as da
import numpy as np

from ... import _core
from ...ndimage import _label_statistics as whole
from ...ndimage._label_groups import boxes_as_slices, comprehension_index
from ...ndimage._regions import _image, _listed_values

FIRST_PASS = dict(sums=True, extremes=True, boxes=True, subscript_sums=False, weighted_subscript_sums=True)


def _chunk_partial(values, labels, offset, shape, listed):
    """The first pass over one chunk, in the whole array's frame."""
    found = _core.measure_regions(values.shape, _image(labels), _image(listed), _image(values), *FIRST_PASS.values(), 1)
    counts = found["counts"]
    offset_views = np.array(offset[::-1], np.int64)
    partial = {"counts": counts, "sums": found["sums"],
               "wrapped_sums": found.get("wrapped_sums", np.zeros(counts.size, np.uint64)),
               "box_starts": found["box_starts"] + offset_views, "box_ends": found["box_ends"] + offset_views,
               "weighted_subscript_sums": found["weighted_subscript_sums"] + offset_views * found["sums"][:, None]}
    flat = values.reshape(-1)
    for end in ("min", "max"):
        local = found[f"{end}_positions"]
        present = local >= 0
        subscripts = np.unravel_index(np.maximum(local, 0), values.shape)
        global_subscripts = [s + o for s, o in zip(subscripts, offset)]
        partial[f"{end}_positions"] = np.where(present, np.ravel_multi_index(global_subscripts, shape), -1)
        partial[f"{end}_values"] = flat[np.maximum(local, 0)] if flat.size else np.zeros(local.size, values.dtype)
    return partial


def _before(a, b):
    """a sorts before b (NaN after every number)."""
    if a.dtype.kind == "f":
        return (a < b) | (np.isnan(b) & ~np.isnan(a))
    return a < b


def _merge(first, second):
    """Two chunks' partials as one; first holds the earlier positions where
    values tie."""
    merged = {key: first[key] + second[key] for key in ("counts", "sums", "wrapped_sums",
                                                       "weighted_subscript_sums")}
    empty_first, empty_second = first["counts"] == 0, second["counts"] == 0
    for end, better in (("min", _before), ("max", lambda a, b: _before(b, a))):
        a_values, b_values = first[f"{end}_values"], second[f"{end}_values"]
        a_at, b_at = first[f"{end}_positions"], second[f"{end}_positions"]
        tie = ~better(a_values, b_values) & ~better(b_values, a_values)
        take = ~empty_second & (empty_first | better(b_values, a_values) | (tie & (b_at < a_at)))
        merged[f"{end}_values"] = np.where(take, b_values, a_values)
        merged[f"{end}_positions"] = np.where(take, b_at, a_at)
    big = np.iinfo(np.int64).max
    merged["box_starts"] = np.minimum(np.where(empty_first[:, None], big, first["box_starts"]),
                                      np.where(empty_second[:, None], big, second["box_starts"]))
    merged["box_ends"] = np.maximum(np.where(empty_first[:, None], 0, first["box_ends"]),
                                    np.where(empty_second[:, None], 0, second["box_ends"]))
    return merged


def _tree(partials, merge=_merge):
    """The partials merged pairwise, neighbours first, in a tree of tasks."""
    while len(partials) > 1:
        partials = [dask.delayed(merge)(*pair) if len(pair) == 2 else pair[0]
                    for pair in itertools.zip_longest(partials[::2], partials[1::2], fillvalue=None)
                    for pair in [[p for p in pair if p is not None]]]
    return partials[0]


def _add(first, second):
    return first + second


def _blocks(input, labels):
    """(values chunk, labels chunk, the chunk's offset) of input's chunks,
    the labels rechunked as the values are."""
    input = da.asarray(input)
    labels = da.asarray(labels).rechunk(input.chunks)
    starts = [np.cumsum((0,) + chunks[:-1]) for chunks in input.chunks]
    for place in np.ndindex(*input.numblocks):
        offset = tuple(int(starts[axis][k]) for axis, k in enumerate(place))
        yield input.blocks[place], labels.blocks[place], offset


def _total(input, labels, listed):
    """The merged first pass of input's chunks over the regions of listed."""
    shape = da.asarray(input).shape
    return _tree([dask.delayed(_chunk_partial)(values, chunk_labels, offset, shape, listed)
                  for values, chunk_labels, offset in _blocks(input, labels)])


def _listed(labels, index):
    dtype = labels.dtype
    if index is None:
        raise NotImplementedError("the chunked measurements need an index (a label or a list of them)")
    return _listed_values(dtype, np.asarray([index]) if np.isscalar(index) else np.asarray(index))


class _Total:
    """The total's accumulators in the whole-array functions' terms, for
    one group (a scalar index) or the caller's index."""

    def __init__(self, total, slots, scalar, input, shape):
        self.total, self.slots, self.scalar, self.input, self.shape = total, slots, scalar, input, shape

    def spread(self, per_region, missing):
        per_region = np.asarray(per_region)
        slots = self.slots.reshape(-1)[:1] if self.scalar else self.slots
        result = np.empty(slots.shape + per_region.shape[1:], per_region.dtype)
        found = slots >= 0
        result[found] = per_region[slots[found]]
        result[~found] = missing
        return result[0] if self.scalar else result


def _measured(input, labels, index, finish):
    listed, slots = _listed(labels, index)
    if slots.size == 0 or listed.size == 0:
        # No region to measure: the whole-array function on nothing.
        return dask.delayed(finish)(None, slots, np.isscalar(index), input.dtype, input.shape)
    total = _total(input, labels, listed)
    return dask.delayed(finish)(total, slots, np.isscalar(index), input.dtype, input.shape)


def _empty_total(slots, dtype, rank):
    return {"counts": np.zeros(1, np.int64), "sums": np.zeros(1), "wrapped_sums": np.zeros(1, np.uint64),
            "min_positions": np.full(1, -1), "max_positions": np.full(1, -1),
            "min_values": np.zeros(1, dtype), "max_values": np.zeros(1, dtype),
            "box_starts": np.zeros((1, rank), np.int64), "box_ends": np.zeros((1, rank), np.int64),
            "weighted_subscript_sums": np.zeros((1, rank))}


def _finisher(compute):
    def finish(total, slots, scalar, dtype, shape):
        if total is None:
            total = _empty_total(slots, dtype, len(shape))
            slots = np.full(slots.shape, -1)
        return compute(_Total(total, slots, scalar, dtype, shape))
    return finish


def sum_labels(input, labels, index):
    """The chunked form of ndimage.sum_labels (index given)."""
    def compute(t):
        if t.scalar:
            sums = whole._group_sums_of(t.total, np.dtype(t.input), single=True)
            return t.spread(sums, np.zeros((), sums.dtype)[()])
        return t.spread(t.total["sums"], 0)
    return _measured(input, labels, index, _finisher(compute))


def mean(input, labels, index):
    """The chunked form of ndimage.mean (index given)."""
    def compute(t):
        counts = t.spread(t.total["counts"], 0)
        if t.scalar:
            sums = whole._group_sums_of(t.total, np.dtype(t.input), single=True)
            return t.spread(sums, 0) / np.asanyarray(counts).astype(np.float64)
        return t.spread(t.total["sums"], 0) / np.asanyarray(counts).astype(np.float64)
    return _measured(input, labels, index, _finisher(compute))


def _extreme(end):
    def compute(t):
        if t.scalar and t.spread(t.total["counts"], 0) == 0:
            raise ValueError("zero-size array to reduction operation minimum which has no identity")
        values = np.where(t.total["counts"] > 0, t.total[f"{end}_values"], 0).astype(t.input)
        return t.spread(values, 0)
    return compute


def minimum(input, labels, index):
    """The chunked form of ndimage.minimum (index given)."""
    return _measured(input, labels, index, _finisher(_extreme("min")))


def maximum(input, labels, index):
    """The chunked form of ndimage.maximum (index given)."""
    return _measured(input, labels, index, _finisher(_extreme("max")))


def sum(input, labels, index):
    """sum_labels under its former name."""
    return sum_labels(input, labels, index)


def _chunk_centred(values, labels, listed, means):
    """One chunk's sums of squares about the regions' means."""
    return _core.centred_square_sums(values.shape or (1,), _image(labels), _image(listed), _image(values),
                                     list(means), 1)


def _means(total):
    with np.errstate(invalid="ignore", divide="ignore"):
        return total["sums"] / total["counts"]


def variance(input, labels, index):
    """The chunked form of ndimage.variance (index given): the tree of first
    passes gives the means, a second tree the squares about them."""
    listed, slots = _listed(labels, index)
    scalar = np.isscalar(index)

    def finish(total, centred, slots):
        t = _Total(total, slots, scalar, None, None)
        return t.spread(centred, 0) / np.asanyarray(t.spread(total["counts"], 0)).astype(float)
    if slots.size == 0 or listed.size == 0:
        # No region: 0 / 0 for each index value, as the whole array gives.
        empty = _empty_total(slots, input.dtype, input.ndim)
        return dask.delayed(finish)(empty, np.zeros(1), np.full(slots.shape, -1))
    total = _total(input, labels, listed)
    means = dask.delayed(_means)(total)
    centred = _tree([dask.delayed(_chunk_centred)(values, chunk_labels, listed, means)
                     for values, chunk_labels, _ in _blocks(input, labels)], _add)
    return dask.delayed(finish)(total, centred, slots)


def standard_deviation(input, labels, index):
    """The chunked form of ndimage.standard_deviation (index given)."""
    return dask.delayed(np.sqrt)(variance(input, labels, index))


def _positions(end):
    def compute(t):
        _extreme(end)(t)
        return whole.subscripts_in(t.shape, t.spread(t.total[f"{end}_positions"], 0))
    return compute


def minimum_position(input, labels, index):
    """The chunked form of ndimage.minimum_position (index given)."""
    return _measured(input, labels, index, _finisher(_positions("min")))


def maximum_position(input, labels, index):
    """The chunked form of ndimage.maximum_position (index given)."""
    return _measured(input, labels, index, _finisher(_positions("max")))


def extrema(input, labels, index):
    """The chunked form of ndimage.extrema (index given)."""
    def compute(t):
        return (_extreme("min")(t), _extreme("max")(t), _positions("min")(t), _positions("max")(t))
    return _measured(input, labels, index, _finisher(compute))


def _chunk_histogram(values, labels, listed, edges):
    """One chunk's per-region counts of each bin, and of its pixels."""
    arguments = (values.shape or (1,), _image(labels), _image(listed))
    counts = _core.measure_regions(*arguments, None, False, False, False, False, False, 1)["counts"]
    return np.column_stack([_core.region_histograms(*arguments, _image(values), list(edges), 1), counts])


def histogram(input, min, max, bins, labels, index):
    """The chunked form of ndimage.histogram (index given): per-region bin
    counts added in a tree."""
    edges = np.linspace(min, max, bins + 1)
    if np.any(edges[:-1] > edges[1:]):
        raise ValueError("`bins` must increase monotonically, when an array")
    converted = comprehension_index(index, labels.dtype)
    listed, slots = _listed(labels, converted[0] if np.isscalar(index) else converted)

    def finish(counts, slots):
        present = counts[:, -1] > 0
        if np.isscalar(index):
            slot = int(slots.reshape(-1)[0])
            return counts[slot, :-1] if slot >= 0 and present[slot] else None
        result = np.empty(slots.shape, object)
        for place, slot in np.ndenumerate(slots):
            result[place] = counts[slot, :-1] if slot >= 0 and present[slot] else None
        return result
    if listed.size == 0:
        return dask.delayed(finish)(np.zeros((1, bins + 1), np.int64), np.full(slots.shape, -1))
    counts = _tree([dask.delayed(_chunk_histogram)(values, chunk_labels, listed, edges)
                    for values, chunk_labels, _ in _blocks(input, labels)], _add)
    return dask.delayed(finish)(counts, slots)


def center_of_mass(input, labels, index):
    """The chunked form of ndimage.center_of_mass (index given)."""
    def compute(t):
        with np.errstate(invalid="ignore", divide="ignore"):
            centres = t.total["weighted_subscript_sums"][:, ::-1] / t.total["sums"][:, None]
        if t.scalar:
            return tuple(t.spread(centres, np.nan))
        return [tuple(v) for v in t.spread(centres, np.nan)]
    return _measured(input, labels, index, _finisher(compute))


def find_objects(input, max_label):
    """The chunked form of ndimage.find_objects of an integer label array,
    max_label given (it is the count of the result)."""
    input = da.asarray(input)
    listed = np.arange(1, max_label + 1).astype(input.dtype)
    total = _total(input, input, _image(listed))

    def finish(total):
        starts, ends = total["box_starts"][:, ::-1], total["box_ends"][:, ::-1]
        return boxes_as_slices(starts, ends, total["counts"])
    return dask.delayed(finish)(total)
