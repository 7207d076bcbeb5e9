"""zvneighborhood: N-dimensional pixel neighborhoods, and fast drop-in
replacements for scipy.ndimage's morphology and filters.

>>> import numpy as np
>>> from zvneighborhood import ndimage
>>> ndimage.grey_erosion(np.arange(5), size=3)
array([0, 0, 1, 2, 3])
"""

from ._errors import (
    DimMismatchError,
    DomainMustBeNonsparseError,
    DomainMustBeRealDoubleArrayError,
    InvalidDomainError,
    InvalidScalarDomainError,
    NeighborhoodError,
    UnsupportedDataTypeError,
)
from ._neighborhood import Neighborhood, check_domain, neighbor_table, runs
from . import _core, measure, morphology, ndimage
from . import feature, filters, segmentation
from ._version import __version__

__all__ = [
    "Neighborhood",
    "check_domain",
    "neighbor_table",
    "runs",
    "ndimage",
    "measure",
    "morphology",
    "segmentation",
    "feature",
    "filters",
    "NeighborhoodError",
    "DimMismatchError",
    "UnsupportedDataTypeError",
    "DomainMustBeRealDoubleArrayError",
    "DomainMustBeNonsparseError",
    "InvalidScalarDomainError",
    "InvalidDomainError",
]
