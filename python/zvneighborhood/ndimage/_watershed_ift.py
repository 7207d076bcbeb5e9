"""scipy.ndimage.watershed_ift: the image foresting transform's watershed."""

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous
from . import _support
from ._morphology import generate_binary_structure

# The dtypes scipy 1.10 takes for markers and outputs (by type: numpy.longlong
# is not among them).
_INTEGRAL_TYPES = [np.int8, np.int16, np.int32, np.int_, np.int64, np.intc, np.intp]


def watershed_ift(input, markers, structure=None, output=None):
    """Labels input (uint8 or uint16) from markers by the image foresting
    transform, as scipy.ndimage.watershed_ift: each pixel takes the label of
    the marker whose path to it has the least largest step ``|a - b|`` between
    neighbours (structure's elements, default
    generate_binary_structure(ndim, 1)); ties go as in scipy (positive
    markers leave last first, negative ones in their order and after them).

    Where it differs from scipy 1.10: neighbours are those inside the image
    (scipy's offsets wrap from the end of a row to the start of the next);
    a pixel that falls to a lower cost leaves its former list even when it
    is alone there (scipy leaves it linked, which chains the next pixel to
    come into that list into another); a pixel reachable only through a
    step of 65535 is labelled (scipy leaves it 0); and where a marker's
    value changes its sign when cast into the output's dtype, the order
    follows the marker's own sign.

    >>> import numpy as np
    >>> from zvneighborhood import ndimage
    >>> ndimage.watershed_ift(np.array([[0, 1, 9, 8]], np.uint8),
    ...                       np.array([[1, 0, 0, 2]], np.int8))
    array([[1, 1, 2, 2]], dtype=int8)
    """
    input = np.asarray(input)
    if input.dtype.type not in [np.uint8, np.uint16]:
        raise TypeError('only 8 and 16 unsigned inputs are supported')
    if structure is None:
        structure = generate_binary_structure(input.ndim, 1)
    structure = np.asarray(structure, dtype=bool)
    if structure.ndim != input.ndim:
        raise RuntimeError('structure and input must have equal rank')
    if any(size != 3 for size in structure.shape):
        raise RuntimeError('structure dimensions must be equal to 3')
    markers = np.asarray(markers)
    if input.shape != markers.shape:
        raise RuntimeError('input and markers must have equal shape')
    if markers.dtype.type not in _INTEGRAL_TYPES:
        raise RuntimeError('marker should be of integer type')
    if isinstance(output, np.ndarray):
        if output.dtype.type not in _INTEGRAL_TYPES:
            raise RuntimeError('output should be of integer type')
    else:
        output = markers.dtype
    output = _support.get_output(output, input)
    if not output.flags.writeable:
        raise ValueError("output array is read-only.")
    labels = np.array(markers, dtype=np.int64, order="C")
    if input.ndim and input.size:
        offsets = np.ascontiguousarray(np.argwhere(structure) - 1, dtype=np.int64)
        _core.watershed_ift(native_contiguous(input), labels, offsets)
    np.copyto(output, labels, casting="unsafe")
    return output
