"""relabel_sequential, as scikit-image 0.19 has it, with the maps between
old and new labels as ArrayMap objects of the same interface."""

import numpy as np

from .. import _core
from ..ndimage import _support
from ..ndimage._regions import _image, paint


class ArrayMap:
    """A map from in_values to out_values (others to 0), applied to arrays
    by calling it or indexing it, and read as a dense array.

    >>> ArrayMap(np.array([0, 5, 9]), np.array([0, 1, 2]))(np.array([9, 5, 4]))
    array([2, 1, 0])
    """

    def __init__(self, in_values, out_values):
        self.in_values = np.asarray(in_values)
        self.out_values = np.asarray(out_values)

    def __len__(self):
        return int(np.max(self.in_values)) + 1 if self.in_values.size else 0

    def __array__(self, dtype=None):
        if dtype is None:
            dtype = self.out_values.dtype
        output = np.zeros(np.max(self.in_values) + 1, dtype=dtype)
        output[self.in_values] = self.out_values
        return output

    @property
    def dtype(self):
        """The dtype of the values mapped.

        >>> ArrayMap(np.array([3], np.uint8), np.array([1])).dtype
        dtype('uint8')
        """
        return self.in_values.dtype

    def __repr__(self):
        return f"ArrayMap({self.in_values!r}, {self.out_values!r})"

    def __call__(self, arr):
        """The map applied to each element of arr.

        >>> ArrayMap(np.array([3]), np.array([1]))(np.array([3, 0]))
        array([1, 0])
        """
        return self.__getitem__(arr)

    def __getitem__(self, index):
        scalar = np.isscalar(index)
        if scalar:
            index = np.array([index])
        elif isinstance(index, slice):
            start = index.start or 0
            stop = index.stop if index.stop is not None else len(self)
            step = index.step
            index = np.arange(start, stop, step)
        index = np.asarray(index)
        if index.dtype == bool:
            index = np.flatnonzero(index)
        output = np.zeros(index.shape, self.out_values.dtype)
        order = np.argsort(self.in_values, kind="stable")
        listed, values = self.in_values[order], self.out_values[order]
        listed_in_index_type = listed.astype(index.dtype)
        keep = listed_in_index_type == listed
        first = np.unique(listed_in_index_type[keep], return_index=True)[1]
        if index.size and first.size:
            paint(index, listed_in_index_type[keep][first], values[keep][first], output)
        return output[0] if scalar else output


def relabel_sequential(label_field, offset=1, *, threads=1):
    """label_field with its labels renumbered offset, offset + 1, ... in
    ascending order (0 stays 0), and the forward and inverse maps.

    >>> relabeled, forward, inverse = relabel_sequential(np.array([0, 5, 5, 9]))
    >>> relabeled
    array([0, 1, 1, 2])
    """
    threads = _support.check_threads(threads)
    if offset <= 0:
        raise ValueError("Offset must be strictly positive.")
    if np.min(label_field) < 0:
        raise ValueError("Cannot relabel array that contains negative values.")
    offset = int(offset)
    input_type = label_field.dtype
    if input_type.kind not in "iu":
        raise TypeError("label_field must have an integer dtype")
    in_vals = _core.distinct_values(_image(label_field.reshape(-1) if label_field.ndim == 0 else label_field))
    if in_vals[0] == 0:
        out_vals = np.concatenate([[0], np.arange(offset, offset + len(in_vals) - 1)])
    else:
        out_vals = np.arange(offset, offset + len(in_vals))
    required_type = np.min_scalar_type(out_vals[-1])
    if input_type.itemsize < required_type.itemsize:
        output_type = required_type
    elif out_vals[-1] < np.iinfo(input_type).max:
        output_type = input_type
    else:
        output_type = required_type
    out_array = np.zeros(label_field.shape, dtype=output_type)
    out_vals = out_vals.astype(output_type)
    paint(label_field, in_vals, out_vals, out_array, threads)
    return out_array, ArrayMap(in_vals, out_vals), ArrayMap(out_vals, in_vals)
