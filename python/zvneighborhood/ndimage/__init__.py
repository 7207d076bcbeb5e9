"""Drop-in replacements for part of scipy.ndimage 1.10: the same signatures,
defaults, results, output dtypes and exception types, with the pixel work in
C++ and, where the signature has it, a keyword ``threads`` (default 1; 0 =
every core).

Ctrl-C (SIGINT) stops a long call, in the main thread, within a few tens of
milliseconds (one row of the heaviest footprints), raising KeyboardInterrupt:
a new output array is dropped; an output array the caller passed is left
partly written (for a one-pass filter such as median_filter or correlate,
each pixel holds its former value or the result; a composition, or a box
filtered axis by axis, may leave an intermediate pass there).

>>> import numpy as np
>>> from zvneighborhood import ndimage
>>> ndimage.grey_dilation(np.eye(3, dtype=np.uint8), footprint=np.ones((1, 2)))
array([[1, 0, 0],
       [1, 1, 0],
       [0, 1, 1]], dtype=uint8)
"""

from ._binary import (
    binary_closing,
    binary_dilation,
    binary_erosion,
    binary_fill_holes,
    binary_opening,
    binary_propagation,
)
from ._distance import distance_transform_bf, distance_transform_cdt, distance_transform_edt
from ._derivatives import laplace, prewitt, sobel
from ._gaussian import (
    gaussian_filter,
    gaussian_filter1d,
    gaussian_gradient_magnitude,
    gaussian_laplace,
)
from ._lines import (
    convolve1d,
    correlate1d,
    maximum_filter1d,
    minimum_filter1d,
    uniform_filter,
    uniform_filter1d,
)
from ._measurements import label
from ._label_groups import find_objects, labeled_comprehension, value_indices
from ._label_statistics import (
    center_of_mass,
    extrema,
    histogram,
    maximum,
    maximum_position,
    mean,
    median,
    minimum,
    minimum_position,
    standard_deviation,
    sum,
    sum_labels,
    variance,
)
from ._filters import convolve, correlate, maximum_filter, minimum_filter
from ._morphology import (
    black_tophat,
    generate_binary_structure,
    grey_closing,
    grey_dilation,
    grey_erosion,
    grey_opening,
    iterate_structure,
    morphological_gradient,
    white_tophat,
)
from ._rank import median_filter, percentile_filter, rank_filter
from ._watershed_ift import watershed_ift

__all__ = [
    "generate_binary_structure",
    "iterate_structure",
    "grey_erosion",
    "grey_dilation",
    "grey_opening",
    "grey_closing",
    "white_tophat",
    "black_tophat",
    "morphological_gradient",
    "minimum_filter",
    "maximum_filter",
    "correlate",
    "convolve",
    "label",
    "binary_erosion",
    "binary_dilation",
    "binary_opening",
    "binary_closing",
    "binary_propagation",
    "binary_fill_holes",
    "rank_filter",
    "median_filter",
    "percentile_filter",
    "sum_labels",
    "sum",
    "mean",
    "variance",
    "standard_deviation",
    "minimum",
    "maximum",
    "median",
    "minimum_position",
    "maximum_position",
    "extrema",
    "center_of_mass",
    "histogram",
    "find_objects",
    "value_indices",
    "labeled_comprehension",
    "distance_transform_edt",
    "distance_transform_cdt",
    "distance_transform_bf",
    "correlate1d",
    "convolve1d",
    "uniform_filter1d",
    "uniform_filter",
    "minimum_filter1d",
    "maximum_filter1d",
    "gaussian_filter1d",
    "gaussian_filter",
    "gaussian_laplace",
    "gaussian_gradient_magnitude",
    "sobel",
    "prewitt",
    "laplace",
    "watershed_ift",
]
