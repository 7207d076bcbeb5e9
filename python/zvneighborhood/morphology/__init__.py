"""Drop-in replacements for part of scikit-image 0.19's morphology: the same
signatures, defaults, results, output dtypes and exception types, with the
pixel work in C++ and, where the signature has it, a keyword ``threads`` (1
by default; 0 takes every core). The old keyword ``selem`` is taken for ``footprint``, with
scikit-image's FutureWarning.

>>> import numpy as np
>>> from zvneighborhood import morphology
>>> morphology.reconstruction(np.array([0, 2, 0, 0]), np.array([3, 3, 0, 3]))
array([2., 2., 0., 0.])
>>> morphology.dilation(np.eye(3, dtype=np.uint8), morphology.square(2))
array([[1, 1, 0],
       [1, 1, 1],
       [0, 1, 1]], dtype=uint8)
"""

from ._binary import binary_closing, binary_dilation, binary_erosion, binary_opening
from ._footprints import ball, cube, diamond, disk, ellipse, octahedron, rectangle, square, star
from ._grey import black_tophat, closing, dilation, erosion, opening, white_tophat
from ._reconstruction import reconstruction
from ._extrema import h_maxima, h_minima, local_maxima, local_minima
from ._flood_fill import flood, flood_fill
from ._small_objects import remove_small_holes, remove_small_objects

__all__ = [
    "erosion", "dilation", "opening", "closing", "white_tophat", "black_tophat",
    "binary_erosion", "binary_dilation", "binary_opening", "binary_closing",
    "square", "rectangle", "cube", "diamond", "disk", "octahedron", "ball", "ellipse", "star",
    "reconstruction",
    "local_maxima", "local_minima", "h_maxima", "h_minima", "flood", "flood_fill",
    "remove_small_objects", "remove_small_holes",
]
