"""remove_small_objects and remove_small_holes, as scikit-image 0.19 has
them: components labelled and counted, and each pixel written once through
a table of the labels kept, in C++."""

import warnings

import numpy as np

from .. import _core
from .._in_place import NOT_GIVEN, given_in_place
from ..ndimage import _support
from ..ndimage._measurements import label
from ..ndimage._morphology import generate_binary_structure
from ..ndimage._regions import (Regions, _image, _one_dimensional, measure, measure_each_label, paint,
                                positive_labels)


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
        # Before any pass over ar: an image too large for memory fails here
        # at once, as scikit-image's copy does, not after counting it.
        out = np.empty(ar.shape, ar.dtype)
    if min_size == 0:
        return _copied(ar, out)
    if out.dtype == bool:
        # As scikit-image decides: a bool output holds components, another
        # labels. Written from the component labels, with no copy of ar
        # before.
        components, large = _components(ar, min_size, connectivity, threads)
        return _mapped(components, np.concatenate(([False], large)), out, threads)
    # The areas and the largest label in one pass, then each pixel's label
    # or 0 in another.
    found = measure_each_label(_one_dimensional(ar), threads=threads)
    if found is None:
        return _remove_small_listed(ar, min_size, _copied(ar, out), threads)
    counts = found["counts"]
    if counts.size == 1:
        _warn_one_label(stacklevel=3)
    small = counts < min_size
    if in_place and not small.any():
        return out
    kept = np.arange(counts.size + 1).astype(ar.dtype)
    kept[1:][small] = 0
    return _mapped(ar, kept, out, threads)


def _components(binary, min_size, connectivity, threads):
    """The components of binary as int32 labels and whether each (1 up) has
    min_size pixels at least. np.empty: zeroed pages would be faulted twice,
    read then written."""
    components = np.empty(binary.shape, np.int32)
    label(binary, generate_binary_structure(binary.ndim, connectivity), output=components, threads=threads)
    counts = measure_each_label(_one_dimensional(components), threads=threads)["counts"]
    return components, counts >= min_size


def _copied(ar, out):
    if out is not ar:
        out[...] = ar
    return out


def _mapped(labels, table, out, threads):
    """out with table[label] at each pixel; an out the compiled module
    cannot write (another shape, byte order or alignment) assigned from a
    new array."""
    written = out
    if out.shape != labels.shape or not _core.is_image_view(out):
        written = np.empty(labels.shape, out.dtype.newbyteorder("="))
    _core.map_labels(_one_dimensional(_image(labels)), table.astype(written.dtype),
                     _one_dimensional(written), threads)
    if written is not out:
        out[...] = written
    return out


def _warn_one_label(stacklevel):
    warnings.warn("Only one label was provided to `remove_small_objects`. Did you mean to use a "
                  "boolean array?", stacklevel=stacklevel)


def _remove_small_listed(ar, min_size, out, threads):
    """The labels that are negative, huge or sparse: the distinct ones listed
    first."""
    if out.size and out.min() < 0:
        raise ValueError("Negative value labels are not supported. Try relabeling the input with "
                         "`scipy.ndimage.label` or `skimage.morphology.label`.")
    listed = positive_labels(out)
    counts = measure(Regions.of_labels(out, listed, threads), with_values=False)["counts"]
    if listed.size and int(listed[-1]) == 1:
        _warn_one_label(stacklevel=4)
    small = listed[counts < min_size]
    if small.size:
        paint(out, small, np.zeros(small.size, out.dtype), out, threads)
    return out


def remove_small_holes(ar, area_threshold=64, connectivity=1, in_place=NOT_GIVEN, *, out=None, threads=1):
    """ar with its holes (background components) of fewer than
    area_threshold pixels filled, as a bool image.

    >>> remove_small_holes(np.array([1, 0, 1, 0, 0, 1], bool), area_threshold=2)
    array([ True,  True,  True, False, False,  True])
    """
    in_place = given_in_place(in_place, "remove_small_holes")
    threads = _support.check_threads(threads)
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
        out = np.empty(ar.shape, bool)
    np.logical_not(ar, out=out)
    if out.dtype != bool or area_threshold == 0:
        # An integer image in place is measured as labels, as scikit-image does.
        out = remove_small_objects(out, area_threshold, connectivity, out=out, threads=threads)
        return np.logical_not(out, out=out)
    # The holes' components, and each pixel written once: true outside them
    # and in the small ones.
    components, large = _components(out, area_threshold, connectivity, threads)
    return _mapped(components, np.concatenate(([True], ~large)), out, threads)
