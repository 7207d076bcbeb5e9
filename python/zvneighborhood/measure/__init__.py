"""Drop-in replacements for part of scikit-image 0.19's measure: the same
signatures, defaults, results, output dtypes and exception types, with the
pixel work in C++ and, where the signature has it, a keyword ``threads``
(default 1; 0 = every core).

>>> import numpy as np
>>> from zvneighborhood import measure
>>> measure.label(np.array([1, 1, 2, 0, 2]))
array([1, 1, 2, 0, 3])
"""

from ._euler import euler_number
from ._label import label
from ._region_objects import RegionProperties, regionprops
from ._regionprops import regionprops_table

__all__ = ["euler_number", "label", "RegionProperties", "regionprops", "regionprops_table"]
