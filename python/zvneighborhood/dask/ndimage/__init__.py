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

__all__ = [
    "label",
    "binary_erosion",
    "binary_dilation",
    "binary_opening",
    "binary_closing",
    "binary_fill_holes",
    "grey_erosion",
    "grey_dilation",
    "grey_opening",
    "grey_closing",
    "minimum_filter",
    "maximum_filter",
    "correlate",
    "convolve",
    "median_filter",
    "sum_labels",
    "mean",
    "minimum",
    "maximum",
    "center_of_mass",
    "find_objects",
    "distance_transform_cdt",
    "sum",
    "variance",
    "standard_deviation",
    "minimum_position",
    "maximum_position",
    "extrema",
    "histogram",
    "distance_transform_edt",
    "uniform_filter",
    "gaussian_filter",
    "gaussian_laplace",
    "gaussian_gradient_magnitude",
    "sobel",
    "prewitt",
    "laplace",
]
