"""Drop-in replacements for part of scikit-image 0.19's morphology: the same
signatures, defaults, results, output dtypes and exception types, with the
pixel work in C++.

>>> import numpy as np
>>> from zvneighborhood import morphology
>>> morphology.reconstruction(np.array([0, 2, 0, 0]), np.array([3, 3, 0, 3]))
array([2., 2., 0., 0.])
"""

from ._reconstruction import reconstruction
from ._extrema import h_maxima, h_minima, local_maxima, local_minima
from ._flood_fill import flood, flood_fill

__all__ = ["reconstruction"]
__all__ += ["local_maxima", "local_minima", "h_maxima", "h_minima", "flood", "flood_fill"]
