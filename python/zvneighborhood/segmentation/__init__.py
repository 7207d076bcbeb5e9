"""Drop-in replacements for part of scikit-image 0.19's segmentation: the
same signatures, defaults, results, output dtypes and exception types, with
the pixel work in C++.

>>> import numpy as np
>>> from zvneighborhood import segmentation
>>> segmentation.relabel_sequential(np.array([0, 7, 7, 3]))[0]
array([0, 2, 2, 1])
>>> segmentation.watershed(np.array([0, 1, 0]), np.array([1, 0, 2]))
array([1, 1, 2], dtype=int32)
"""

from ._boundaries import find_boundaries
from ._clear_border import clear_border
from ._expand import expand_labels
from ._relabel import ArrayMap, relabel_sequential
from ._watershed import watershed
from ._pipeline import Segmentation, SegmentationSettings, segment


__all__ = [
    "clear_border", "find_boundaries", "expand_labels", "relabel_sequential", "ArrayMap", "watershed",
    "segment", "SegmentationSettings", "Segmentation",
]
