"""Drop-in replacements for part of scikit-image 0.19's filters: the same
signatures, results, result types and exception types, the pixel work in
C++, and a keyword ``threads`` (1 by default; 0 takes every core).

>>> import numpy as np
>>> from zvneighborhood import filters
>>> filters.threshold_otsu(np.array([1, 1, 2, 8, 9, 9]))
2
"""

from ._otsu import threshold_otsu

__all__ = ["threshold_otsu"]
