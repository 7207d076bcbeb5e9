"""What needs each labelled region's pixels together, as scipy.ndimage 1.10
has it: find_objects, value_indices and labeled_comprehension. The
compiled module groups the pixels by label; labeled_comprehension then calls
the caller's function once per region, as scipy does."""

import operator

import numpy as np

from .. import _core
from . import _support
from ._regions import Regions, _image, measure, measure_each_label


def find_objects(input, max_label=0, *, threads=1):
    """The bounding box of each label 1 to max_label (the largest label by
    default) as a tuple of slices, None for a label no pixel has.

    >>> find_objects(np.array([[0, 1], [2, 2]]))
    [(slice(0, 1, None), slice(1, 2, None)), (slice(1, 2, None), slice(0, 2, None))]
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if np.iscomplexobj(input):
        raise TypeError("Complex type not supported")
    repeated = [axis for axis in range(input.ndim) if input.strides[axis] == 0 and input.shape[axis] > 1]
    if repeated:
        # The labels are the same along an axis of zero stride: the boxes of
        # one plane across it, spanning the whole axis.
        plane = input[tuple(slice(0, 1) if axis in repeated else slice(None) for axis in range(input.ndim))]
        return [box and tuple(slice(0, input.shape[axis]) if axis in repeated else edge
                              for axis, edge in enumerate(box))
                for box in find_objects(plane, max_label, threads=threads)]
    if max_label < 1 and input.size and input.ndim and input.dtype.kind in "iub":
        # The largest label found in the same pass as the boxes (numpy's max
        # refuses an empty image, as scipy does).
        found = measure_each_label(input, boxes=True, threads=threads)
        if found is not None:
            return _core.box_slices(found["box_starts"], found["box_ends"], found["counts"], input.ndim)
    if max_label < 1:
        max_label = input.max()
    max_label = operator.index(max_label)
    if max_label < 1:
        return []
    listed = np.arange(1, max_label + 1, dtype=np.int64)
    labels = input
    if input.dtype.kind in "iub":
        # Labels as wide as every listed one, unless they already are.
        if input.dtype.kind == "b" or np.iinfo(input.dtype).max < max_label:
            labels = input.astype(np.int64)
        listed = listed.astype(labels.dtype)
    else:
        listed = listed.astype(input.dtype)
    regions = Regions.of_labels(labels, listed, threads)
    found = measure(regions, boxes=True, with_values=False)
    if input.ndim == 0:
        return boxes_as_slices(found["box_starts"][:, :0], found["box_ends"][:, :0], found["counts"])
    return _core.box_slices(found["box_starts"], found["box_ends"], found["counts"], input.ndim)


def boxes_as_slices(starts, ends, counts):
    """Each box (start and end rows, numpy's axis order) as a tuple of
    slices, None where its count is 0."""
    return [tuple(map(slice, start, end)) if count else None
            for start, end, count in zip(starts.tolist(), ends.tolist(), counts.tolist())]


def value_indices(arr, *, ignore_value=None):
    """A dict from each value of an integer array (but ignore_value) to the
    tuple of index arrays of its pixels, in C order.

    >>> value_indices(np.array([[1, 0], [1, 2]]), ignore_value=0)
    {1: (array([0, 1]), array([0, 0])), 2: (array([1]), array([1]))}
    """
    if not isinstance(arr, np.ndarray) or arr.dtype.kind not in "iu":
        raise ValueError("Parameter 'arr' must be an integer array")
    image = _image(arr.reshape(1) if arr.ndim == 0 else arr)
    values = _core.distinct_values(image)
    if ignore_value is not None:
        values = values[values != arr.dtype.type(ignore_value)]
    offsets, positions = _core.group_pixels(image.shape, image, values)
    subscripts = np.unravel_index(positions, arr.shape) if arr.ndim else ()
    return {value: tuple(axis[offsets[k]:offsets[k + 1]] for axis in subscripts)
            for k, value in enumerate(values)}


def comprehension_index(index, dtype):
    """index as labeled_comprehension takes it: an array of the labels'
    dtype, refused when that would change a value."""
    index = np.atleast_1d(index)
    if np.any(index.astype(dtype).astype(index.dtype) != index):
        raise ValueError("Cannot convert index values from <%s> to <%s> "
                         "(labels' type) without loss of precision" % (index.dtype, dtype))
    return index.astype(dtype)


def labeled_comprehension(input, labels, index, func, out_dtype, default, pass_positions=False):
    """func applied to the values (and, with pass_positions, the C-order
    positions) of each labelled region, into an array of out_dtype; default
    where an index value labels nothing.

    >>> labeled_comprehension(np.array([1, 2, 5]), np.array([1, 1, 2]), [1, 2, 3], np.ptp, int, -1)
    array([ 1,  0, -1])
    """
    as_scalar = np.isscalar(index)
    input = np.asarray(input)
    if labels is None:
        if index is not None:
            raise ValueError("index without defined labels")
        if not pass_positions:
            return func(input.ravel())
        return func(input.ravel(), np.arange(input.size).reshape(input.shape).ravel())
    try:
        input, labels = np.broadcast_arrays(input, labels)
    except ValueError as e:
        raise ValueError("input and labels must have the same shape "
                         "(excepting dimensions with width 1)") from e
    # The regions read the labels alone: func takes values of any dtype
    # (complex, object, ...), which numpy gathers.
    if index is None:
        regions = Regions(labels, labels, None)
    else:
        index = comprehension_index(index, labels.dtype)
        regions = Regions(labels, labels, index, refuse_empty=False)
    offsets, positions = _core.group_pixels(*regions.arguments())
    flat = input.ravel() if input.ndim else input.reshape(1)
    groups = [(flat[positions[a:b]], positions[a:b]) for a, b in zip(offsets[:-1], offsets[1:])]
    call = (lambda group: func(*group)) if pass_positions else (lambda group: func(group[0]))
    if index is None:
        return call(groups[0])
    output = np.zeros(index.shape, out_dtype)
    output[:] = default
    for place, slot in enumerate(regions.slots):
        if slot >= 0 and offsets[slot + 1] > offsets[slot]:
            output[place] = call(groups[slot])
    return output[0] if as_scalar else output
