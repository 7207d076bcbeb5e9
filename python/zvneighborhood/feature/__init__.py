"""Drop-in replacements for part of scikit-image 0.19's feature module: the
same signatures, defaults, results, output dtypes and exception types.

>>> import numpy as np
>>> from zvneighborhood import feature
>>> feature.peak_local_max(np.array([[0, 0, 0], [0, 5, 0], [0, 0, 0]]), exclude_border=False)
array([[1, 1]])
"""

from ._peak import peak_local_max

__all__ = ["peak_local_max"]
