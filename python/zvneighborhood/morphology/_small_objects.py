"""remove_small_objects and remove_small_holes, as scikit-image 0.19 has
them: components labelled and counted, and the small ones cleared, in C++."""

import warnings

import numpy as np

from .._in_place import NOT_GIVEN, given_in_place
from ..ndimage import _support
from ..ndimage._measurements import label
from ..ndimage._morphology import generate_binary_structure
from ..ndimage._regions import Regions, measure, paint, positive_labels


def _check_dtype_supported(ar):
    if not (ar.dtype == bool or np.issubdtype(ar.dtype, np.integer)):
        raise TypeError("Only bool or integer image types are supported. Got %s." % ar.dtype)


def remove_small_objects(ar, min_size=64, connectivity=1, in_place=NOT_GIVEN, *, out=None, threads=1):
    """ar without its objects of fewer than min_size pixels: for a bool
    image its components under connectivity, for an integer one its labels.

    >>> remove_small_objects(np.array([1, 1, 0, 1], bool), min_size=2)
    array([ True,  True, False, False])
    """
    in_place = given_in_place(in_place, "remove_small_objects")
    threads = _support.check_threads(threads)
    _check_dtype_supported(ar)
    if out is not None:
        in_place = False
    if in_place:
        out = ar
    elif out is None:
        out = ar.copy()
    else:
        out[:] = ar
    if min_size == 0:
        return out
    if out.dtype == bool:
        components = np.zeros(ar.shape, np.int32)
        count = label(ar, generate_binary_structure(ar.ndim, connectivity), output=components,
                      threads=threads)
        # The labelling numbers its components 1 to count: no pass to find them.
        listed = np.arange(1, count + 1, dtype=np.int32)
    else:
        components = out
        if components.size and components.min() < 0:
            raise ValueError("Negative value labels are not supported. Try relabeling the input with "
                             "`scipy.ndimage.label` or `skimage.morphology.label`.")
        listed = positive_labels(components)
    counts = measure(Regions.of_labels(components, listed, threads), with_values=False)["counts"]
    if out.dtype != bool and listed.size and int(listed[-1]) == 1:
        warnings.warn("Only one label was provided to `remove_small_objects`. Did you mean to use a "
                      "boolean array?", stacklevel=2)
    small = listed[counts < min_size]
    if small.size:
        paint(components, small, np.zeros(small.size, out.dtype), out, threads)
    return out


def remove_small_holes(ar, area_threshold=64, connectivity=1, in_place=NOT_GIVEN, *, out=None, threads=1):
    """ar with its holes (background components) of fewer than
    area_threshold pixels filled, as a bool image.

    >>> remove_small_holes(np.array([1, 0, 1, 0, 0, 1], bool), area_threshold=2)
    array([ True,  True,  True, False, False,  True])
    """
    in_place = given_in_place(in_place, "remove_small_holes")
    _check_dtype_supported(ar)
    if ar.dtype != bool:
        warnings.warn("Any labeled images will be returned as a boolean array. Did you mean to use a "
                      "boolean array?", UserWarning, stacklevel=2)
    if out is not None:
        if out.dtype != bool:
            raise TypeError("out dtype must be bool")
        in_place = False
    if in_place:
        out = ar
    elif out is None:
        out = ar.astype(bool, copy=True)
    np.logical_not(ar, out=out)
    out = remove_small_objects(out, area_threshold, connectivity, out=out, threads=threads)
    np.logical_not(out, out=out)
    return out
