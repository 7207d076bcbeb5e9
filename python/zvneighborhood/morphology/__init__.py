"""Drop-in replacements for part of scikit-image 0.19's morphology: the same
signatures, defaults, results, output dtypes and exception types, with the
pixel work in C++.

>>> import numpy as np
>>> from zvneighborhood import morphology
>>> morphology.reconstruction(np.array([0, 2, 0, 0]), np.array([3, 3, 0, 3]))
array([2., 2., 0., 0.])
"""

from ._reconstruction import reconstruction
from ._small_objects import remove_small_holes, remove_small_objects

__all__ = ["reconstruction", "remove_small_objects", "remove_small_holes"]
