"""Chunked forms of zvneighborhood.ndimage for dask arrays. Local
operations overlap each chunk by the footprint's reach; label merges the
labels that meet across chunk faces; binary_fill_holes propagates across
chunks until nothing changes; distance_transform_edt and
distance_transform_cdt take one pass per axis over chunks rechunked whole
along it. Results equal the whole-array functions'."""

from ._distance import distance_transform_cdt, distance_transform_edt
from ._fill_holes import binary_fill_holes
from ._label import label
from ._measurements import (
    center_of_mass,
    extrema,
    find_objects,
    histogram,
    maximum,
    maximum_position,
    mean,
    minimum,
    minimum_position,
    standard_deviation,
    sum,
    sum_labels,
    variance,
)
from ._separable import (
    gaussian_filter,
    gaussian_gradient_magnitude,
    gaussian_laplace,
    laplace,
    prewitt,
    sobel,
    uniform_filter,
)
from ._local import (
    binary_closing,
    binary_dilation,
    binary_erosion,
    binary_opening,
    convolve,
    correlate,
    grey_closing,
    grey_dilation,
    grey_erosion,
    grey_opening,
    maximum_filter,
    median_filter,
    minimum_filter,
)

from ... import ndimage as _whole_array

# The chunked forms of the names imported above, in the whole-array
# module's order: a name here is one of its names.
__all__ = [name for name in _whole_array.__all__ if name in globals()]
