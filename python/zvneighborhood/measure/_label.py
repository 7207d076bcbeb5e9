"""Labelling of label images, as scikit-image 0.19's label has it."""

import operator

import numpy as np

from .. import _core
from ..ndimage import _support
from ..ndimage import label as label_components
from ..ndimage._morphology import generate_binary_structure

# Integer dtypes whose values label as scikit-image's int64 copy of them
# labels: every value keeps its identity (uint64 as its int64 bit pattern).
_EXACT_DTYPES = frozenset(np.dtype(t) for t in (np.int8, np.uint8, np.int16, np.uint16, np.int32,
                                                np.uint32, np.int64))


def _connectivity_structure(connectivity, ndim):
    if connectivity is None:
        connectivity = ndim
    if not 1 <= connectivity <= ndim:
        raise ValueError(f"Connectivity for {ndim}D image should be in [1, ..., {ndim}]. "
                         f"Got {connectivity}.")
    return generate_binary_structure(ndim, connectivity)


def _numbering_axes(shape):
    """The axes scikit-image swaps before it numbers regions in raster order
    (a size-1 axis moved ahead of the axes of more pixels; of its list of
    swaps it applies the last), or None. Up to three dimensions, where
    scikit-image labels, the swap changes the numbering only when it reverses
    two larger axes; beyond, regions are numbered in raster order."""
    if len(shape) > 3:
        return None
    ones = [axis for axis in reversed(range(len(shape))) if shape[axis] == 1]
    bigs = [axis for axis in range(len(shape)) if shape[axis] > 1]
    swaps = []
    for one, big in zip(ones, bigs):
        if one < big:
            break
        swaps.append((one, big))
    return swaps[-1] if swaps else None


def _background_value(background):
    """The background as scikit-image's int64 conversion makes it."""
    if background is None:
        return 0
    if isinstance(background, str):
        raise TypeError(f"an integer is required, not {type(background).__name__}")
    value = int(background)
    if not -2**63 <= value < 2**63:
        raise OverflowError("background does not fit a 64-bit integer")
    return value


def label(label_image, background=None, return_num=False, connectivity=None, *, threads=1):
    """Labels the connected regions of ``label_image``: neighboring pixels of
    one value (``connectivity`` steps along the axes at most; by default as
    many as the image has axes) share a label, 1, 2, ... in raster order;
    pixels equal to ``background`` (default 0) get 0. Non-bool images label
    their values as int64 (floats truncated) and return int64 labels; bool
    images return int32 labels. With ``return_num``, returns
    ``(labels, count)``.

    >>> label(np.array([[1, 1, 0], [0, 2, 2], [3, 0, 2]]), connectivity=1)
    array([[1, 1, 0],
           [0, 2, 2],
           [3, 0, 2]])
    >>> label(np.array([[1, 1, 0], [0, 2, 2], [3, 0, 2]]) > 0, return_num=True)
    (array([[1, 1, 0],
           [0, 1, 1],
           [1, 0, 1]], dtype=int32), 1)
    """
    threads = _support.check_threads(threads)
    if label_image.dtype == bool:
        structure = _connectivity_structure(connectivity, label_image.ndim)
        if background == 1:
            labels = np.empty(label_image.shape, np.int32)
            count = _label_regions(label_image, labels, structure, 1, threads)
        else:
            labels, count = label_components(label_image, structure, threads=threads)
        return (labels, count) if return_num else labels
    if label_image.ndim == 0:
        raise NotImplementedError("Only for images of dimension 1-3 are supported, got a 0D one")
    background = _background_value(background)
    structure = _connectivity_structure(connectivity, label_image.ndim)
    values = label_image
    kind = values.dtype.newbyteorder("=")
    if kind == np.uint64:
        values = values.view(values.dtype.newbyteorder("=").str.replace("u", "i"))
    elif kind not in _EXACT_DTYPES:
        values = values.astype(np.intp)
    if float(background) != background and values.dtype.itemsize == 8:
        # The operations library takes the background as a double: move it
        # to 0 by an exclusive or, which keeps equal values equal.
        values = np.bitwise_xor(values, np.int64(background))
        background = 0
    labels = np.empty(label_image.shape, np.intp)
    swap = _numbering_axes(label_image.shape)
    if swap is None:
        count = _label_regions(values, labels, structure, background, threads)
    else:
        # A connectivity structure is the same under any swap of axes.
        count = _label_regions(values.swapaxes(*swap), labels.swapaxes(*swap), structure,
                               background, threads)
    return (labels, count) if return_num else labels


def _label_regions(values, labels, structure, background, threads):
    if values.size == 0:
        return 0
    structure = np.ascontiguousarray(structure, dtype=bool)
    return _core.label_regions(values, labels, _support.footprint(structure, [0] * structure.ndim),
                               float(background), operator.index(threads))
