"""Connected-component labelling, as scipy.ndimage 1.10's label has it."""

import numpy as np

from .. import _core
from . import _support
from ._morphology import generate_binary_structure

# Label types the operations library writes; other outputs scipy accepts get
# int32 (or int64) labels cast into them.
_LABEL_DTYPES = frozenset(d for d in _support.IMAGE_DTYPES if d.kind in "iu")
_CAST_DTYPES = _support.IMAGE_DTYPES - _LABEL_DTYPES


def _check_shape(structure, ndim):
    """structure as a 3 x ... x 3 bool array of the input's rank."""
    structure = np.asarray(structure, dtype=bool)
    if structure.ndim != ndim:
        raise RuntimeError("structure and input must have equal rank")
    if any(extent != 3 for extent in structure.shape):
        raise ValueError("structure dimensions must be equal to 3")
    return structure


def _check_symmetric(structure):
    # A neighbor relation must hold both ways for components to be defined.
    if not np.array_equal(structure, structure[(slice(None, None, -1),) * structure.ndim]):
        raise AssertionError("Structuring element is not symmetric")
    return np.ascontiguousarray(structure)


def label(input, structure=None, output=None, *, threads=1):
    """Labels the connected components of the nonzero pixels of ``input``,
    1, 2, ... in raster order, with the neighbors ``structure`` marks (by
    default those one step along an axis). Returns ``(labels, count)``, or
    only the count when ``output`` is an array the labels are written into.

    >>> labels, count = label(np.array([[1, 1, 0, 1], [0, 0, 0, 1], [1, 0, 1, 1]]))
    >>> labels
    array([[1, 1, 0, 2],
           [0, 0, 0, 2],
           [3, 0, 2, 2]], dtype=int32)
    >>> count
    3
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if input.dtype.kind == "c":
        raise TypeError("Complex type not supported")
    if structure is None:
        structure = generate_binary_structure(input.ndim, 1)
    structure = _check_shape(structure, input.ndim)
    wide = input.size >= 2**31 - 2
    provided = isinstance(output, np.ndarray)
    if provided:
        if output.shape != input.shape:
            raise ValueError("output shape not correct")
    else:
        output = np.empty(input.shape, np.intp if wide else np.int32 if output is None else output)
    if input.ndim == 0 or input.size == 0:
        count = int(input.ndim == 0 and input != 0)
        output[...] = count
        return count if provided else (output, count)
    connectivity = _check_symmetric(structure)
    if input.dtype.newbyteorder("=") not in _support.IMAGE_DTYPES:
        raise TypeError("No matching signature found")
    kind = output.dtype.newbyteorder("=")
    if kind in _LABEL_DTYPES:
        label_dtype = kind
    elif kind in _CAST_DTYPES:
        label_dtype = np.dtype(np.intp if wide else np.int32)
    else:
        raise TypeError("No matching signature found")
    neighbors = _support.footprint(connectivity, [0] * input.ndim)
    counted = []

    def compute(target):
        try:
            counted.append(_core.label_components(input, target, neighbors, threads))
        except OverflowError as error:
            raise RuntimeError("insufficient bit-depth in requested output type") from error

    _support.write_through(output, input, label_dtype, compute)
    return counted[0] if provided else (output, counted[0])
