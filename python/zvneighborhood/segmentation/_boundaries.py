"""find_boundaries, as scikit-image 0.19 has it, on this package's grey
dilation and erosion."""

import numpy as np

from ..ndimage._morphology import generate_binary_structure, grey_dilation, grey_erosion


def find_boundaries(label_img, connectivity=1, mode="thick", background=0):
    """True where a pixel's neighbours under connectivity hold another label
    ('thick'); 'inner' keeps those within objects, 'outer' those in the
    background and between objects. 'subpixel' is not built here.

    >>> find_boundaries(np.array([0, 0, 1, 1, 0]))
    array([False,  True,  True,  True,  True])
    """
    if label_img.dtype == "bool":
        label_img = label_img.astype(np.uint8)
    ndim = label_img.ndim
    footprint = generate_binary_structure(ndim, connectivity)
    if mode == "subpixel":
        raise NotImplementedError("find_boundaries: mode 'subpixel' is not built here")
    boundaries = grey_dilation(label_img, footprint=footprint) != grey_erosion(label_img, footprint=footprint)
    if mode == "inner":
        boundaries &= label_img != background
    elif mode == "outer":
        max_label = np.iinfo(label_img.dtype).max
        background_image = label_img == background
        footprint = generate_binary_structure(ndim, ndim)
        inverted_background = np.array(label_img, copy=True)
        inverted_background[background_image] = max_label
        adjacent_objects = ((grey_dilation(label_img, footprint=footprint)
                             != grey_erosion(inverted_background, footprint=footprint)) & ~background_image)
        boundaries &= background_image | adjacent_objects
    return boundaries
