"""Labelling across chunks, numbered as the whole-array labelling numbers:
components in raster order of their first pixel."""

import dask.array as da
import numpy as np

from .._overlap import as_dask, check_output
from .._whole import whole_array_function
from ._components import component_values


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
    labels, merged = component_values(input, np.asarray(structure, dtype=bool),
                                      _raster_numbers, dtype)
    return labels, da.from_delayed(merged[1], shape=(), dtype=np.intp)


def _raster_numbers(roots, firsts, on_border):
    """Each label's component's number, components counted in the raster
    order of their first pixels; and the count."""
    total = len(roots) - 1
    component_first = np.full(total + 1, np.iinfo(np.int64).max)
    np.minimum.at(component_first, roots, firsts)
    components = np.flatnonzero(roots == np.arange(total + 1))[1:]
    numbers = np.zeros(total + 1, np.int64)
    numbers[components[np.argsort(component_first[components], kind="stable")]] = \
        np.arange(1, len(components) + 1)
    return numbers[roots], len(components)
