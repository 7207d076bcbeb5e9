"""Drop-in replacements for part of scikit-image 0.19's segmentation: the
same signatures, defaults, results, output dtypes and exception types, with
the pixel work in C++.

>>> import numpy as np
>>> from zvneighborhood import segmentation
>>> segmentation.watershed(np.array([0, 1, 0]), np.array([1, 0, 2]))
array([1, 1, 2], dtype=int32)
"""

from ._watershed import watershed

__all__ = ["watershed"]
