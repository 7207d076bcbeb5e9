"""A pytest plugin for a peer's own test files: each name of scipy.ndimage
that zvneighborhood.ndimage has becomes ours, so that those tests call
ours wherever they call scipy.ndimage.NAME."""

import scipy.ndimage

import zvneighborhood.ndimage as ours

for name in ours.__all__:
    setattr(scipy.ndimage, name, getattr(ours, name))
