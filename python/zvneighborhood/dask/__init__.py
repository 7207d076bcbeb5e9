"""Chunked forms of zvneighborhood's functions for dask arrays: the same
signatures with a dask array in place of the numpy array, dask arrays out,
and results equal to the whole-array functions'. Each chunk's pixel work is
the whole-array function's, run on the workers.

>>> import dask.array as da, numpy as np
>>> from zvneighborhood.dask import ndimage
>>> image = da.from_array(np.array([5, 3, 8, 1, 7]), chunks=2)
>>> ndimage.grey_dilation(image, size=3).compute()
array([5, 8, 8, 8, 7])
"""

from . import feature, filters, morphology, ndimage, segmentation

__all__ = ["ndimage", "morphology", "feature", "filters", "segmentation"]
