"""Which pixels form which region, as scipy.ndimage 1.10's measurements read
their labels and index arguments, handed to the compiled module as
(shape, labels, listed): the compiled module does every pixel's work."""

import numpy as np

from .. import _core
from . import _support


class Regions:
    """The regions of one call: ``single`` when the labels (None, all
    positive labels, or a scalar index) make one group, else ``index``
    (the caller's, as an array) with ``slots`` (each index value's region in
    the compiled module's list, -1 where no label equals it). refuse_empty:
    empty integer labels with a list of index values raise ValueError, as
    scipy's statistics do (its labeled_comprehension does not)."""

    def __init__(self, input, labels=None, index=None, threads=1, refuse_empty=True):
        self.threads = _support.check_threads(threads)
        input = np.asarray(input)
        if np.iscomplexobj(input):
            raise TypeError("Cannot cast array data from dtype('complex128') to dtype('float64') "
                            "according to the rule 'safe'")
        self.index = None
        self.slots = None
        listed = None
        if labels is None:
            self.single = True
            self.input = input
            labels_array = None
        else:
            input, labels_array = np.broadcast_arrays(input, np.asarray(labels))
            self.input = input
            if labels_array.dtype.kind == "c":
                raise TypeError("labels of complex type are not supported")
            if index is None:
                self.single = True
            elif np.isscalar(index):
                self.single = True
                listed = _listed_values(labels_array.dtype, np.asarray([index]))[0]
            else:
                if refuse_empty and labels_array.size == 0 and labels_array.dtype.kind in "iu":
                    # scipy's statistics read the least label of the (empty) labels first.
                    raise ValueError("zero-size array to reduction operation minimum which has no identity")
                self.single = False
                self.index = np.asarray(index)
                listed, self.slots = _listed_values(labels_array.dtype, self.index)
        self.shape = input.shape
        self.values = _image(np.asarray(input))
        self.labels = None if labels_array is None else _image(labels_array)
        self.listed = listed
        # A scalar index no label can equal: one region nothing belongs to.
        self.nothing = self.single and listed is not None and listed.size == 0

    @classmethod
    def of_labels(cls, labels, listed, threads=1):
        """Region k: the pixels of labels equal to listed[k] (of labels'
        dtype, ascending, distinct); no values."""
        regions = cls(np.zeros((), np.uint8), threads=threads)
        regions.input = labels
        regions.shape = labels.shape
        regions.labels = _image(labels)
        regions.listed = _image(listed)
        regions.single = False
        regions.slots = np.arange(listed.size)
        return regions

    def arguments(self):
        """(shape, labels, listed) for the compiled module; 0-d images as 1-D."""
        return (self.shape or (1,), _one_dimensional(self.labels), self.listed)

    def count_regions(self):
        return 1 if self.listed is None else self.listed.size

    def spread(self, per_region, missing):
        """Per-region results as the caller's index lays them out: the value
        of the single group itself, else an array in index's shape with
        missing where no label equals an index value."""
        per_region = np.asarray(per_region)
        if self.single:
            return per_region[0]
        result = np.empty(self.slots.shape + per_region.shape[1:], per_region.dtype)
        found = self.slots >= 0
        result[found] = per_region[self.slots[found]]
        result[~found] = missing
        return result


def _listed_values(dtype, index):
    """The distinct index values a label of dtype can equal, ascending, in
    dtype; and each index value's place among them (-1 for none)."""
    flat = index.ravel()
    with np.errstate(invalid="ignore", over="ignore"):
        converted = flat.astype(dtype)
        exact = converted == flat
    if flat.dtype.kind == "f":
        exact &= ~np.isnan(flat)
    listed = np.unique(converted[exact])
    slots = np.full(flat.shape, -1, np.int64)
    slots[exact] = np.searchsorted(listed, converted[exact])
    return _image(listed), slots.reshape(index.shape)


def _image(array):
    """array as the compiled module reads it: bool, the fixed-width integers
    and float32/64 in place, float16 as float32; long double refused, as
    scipy's sums refuse it."""
    if array.dtype == np.float16:
        array = array.astype(np.float32)
    elif array.dtype.kind == "f" and array.dtype.itemsize > 8:
        raise TypeError(f"Cannot cast array data from dtype('{array.dtype}') to dtype('float64') "
                        "according to the rule 'safe'")
    elif array.dtype.newbyteorder("=") not in _support.IMAGE_DTYPES:
        raise TypeError(f"array type {array.dtype} not supported")
    if _core.is_image_view(array):
        return array
    # A copy even of a contiguous array: it may be unaligned.
    return np.array(array, dtype=array.dtype.newbyteorder("="), order="C")


def _one_dimensional(array):
    return array.reshape(1) if array is not None and array.ndim == 0 else array


def measure(regions, sums=False, extremes=False, boxes=False, subscript_sums=False,
            weighted_subscript_sums=False, with_values=True):
    """The compiled module's first pass over regions, as a dict of arrays."""
    if regions.nothing:
        rank = max(regions.input.ndim, 1)
        return {"counts": np.zeros(1, np.int64), "sums": np.zeros(1), "wrapped_sums": np.zeros(1, np.uint64),
                "min_positions": np.full(1, -1), "max_positions": np.full(1, -1),
                "box_starts": np.zeros((1, rank), np.int64), "box_ends": np.zeros((1, rank), np.int64),
                "subscript_sums": np.zeros((1, rank)), "weighted_subscript_sums": np.zeros((1, rank))}
    values = _one_dimensional(regions.values)
    return _core.measure_regions(*regions.arguments(), values if with_values else None, sums, extremes,
                                 boxes, subscript_sums, weighted_subscript_sums, regions.threads)


def values_at(regions, positions):
    """The input's values at C-order linear positions (0 where -1)."""
    positions = np.asarray(positions)
    if regions.input.ndim == 0:
        values = np.full(positions.shape, regions.input[()], regions.input.dtype)
    else:
        values = regions.input[np.unravel_index(np.maximum(positions, 0), regions.shape)]
    values[positions < 0] = 0
    return values


def _label_limit(labels):
    """The largest label measured with one accumulator per label up to it:
    beyond, labels are huge or sparse (the compiled module's limit is below
    2**62)."""
    return min(labels.size + 65536, 2**62 - 1)


def measure_each_label(labels, values=None, *, sums=False, extremes=False, boxes=False, subscript_sums=False,
                       weighted_subscript_sums=False, threads=1):
    """The compiled module's first pass over region k - 1 of each label k of
    an integer (or bool) label image, 1 to its largest, found in the same
    pass; None where a label is beyond the limit."""
    found = _core.measure_each_label(_image(labels), values, sums, extremes, boxes, subscript_sums,
                                     weighted_subscript_sums, _label_limit(labels), threads)
    return None if found.pop("beyond_limit") else found


def positive_labels(labels):
    """The positive labels that may occur in an integer label image: 1 to
    the largest where that range is small, else its distinct positive
    values (huge or sparse labels)."""
    largest = int(labels.max()) if labels.size else 0
    if largest < 1:
        return np.zeros(0, labels.dtype)
    if largest <= _label_limit(labels):
        return np.arange(1, largest + 1).astype(labels.dtype)
    distinct = _core.distinct_values(_image(_one_dimensional(labels)))
    return distinct[distinct > 0]


def paint(labels, listed, values, output, threads=1):
    """output with values[k] over the pixels of labels equal to listed[k]."""
    _core.paint_regions(labels.shape or (1,), _one_dimensional(_image(labels)), _image(listed),
                        np.ascontiguousarray(values, output.dtype), _one_dimensional(output), threads)
    return output
