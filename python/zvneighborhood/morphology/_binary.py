"""Binary morphology under scikit-image 0.19's names: bool results, the cross
of connectivity 1 by default, erosion with true beyond the border."""

import numpy as np

from .. import ndimage
from ._grey import _footprint
from ._renamed_keywords import selem_renamed


def _into_bool(operation, image, footprint, out, threads, **options):
    """operation (scipy's form) of image by footprint into out, a new bool
    array when None."""
    out = np.empty(image.shape, dtype=bool) if out is None else out
    operation(image, structure=_footprint(image, footprint), output=out, threads=threads, **options)
    return out


@selem_renamed
def binary_erosion(image, footprint=None, out=None, *, threads=1):
    """True where every pixel the footprint marks around a pixel is true;
    pixels beyond the border count as true.

    >>> binary_erosion(np.array([1, 1, 1, 0, 1, 1]))
    array([ True,  True, False, False, False,  True])
    """
    return _into_bool(ndimage.binary_erosion, image, footprint, out, threads, border_value=True)


@selem_renamed
def binary_dilation(image, footprint=None, out=None, *, threads=1):
    """True where the reflected footprint around a pixel meets a true pixel;
    pixels beyond the border count as false.

    >>> binary_dilation(np.array([0, 0, 1, 0, 0, 0]))
    array([False,  True,  True,  True, False, False])
    """
    return _into_bool(ndimage.binary_dilation, image, footprint, out, threads)


@selem_renamed
def binary_opening(image, footprint=None, out=None, *, threads=1):
    """binary_erosion, then binary_dilation, by the same footprint.

    >>> binary_opening(np.array([0, 1, 0, 1, 1, 1, 0]))
    array([False, False, False,  True,  True,  True, False])
    """
    footprint = _footprint(image, footprint)
    eroded = binary_erosion(image, footprint, threads=threads)
    return binary_dilation(eroded, footprint, out=out, threads=threads)


@selem_renamed
def binary_closing(image, footprint=None, out=None, *, threads=1):
    """binary_dilation, then binary_erosion, by the same footprint.

    >>> binary_closing(np.array([1, 1, 0, 1, 1, 0, 0, 0, 1]))
    array([ True,  True,  True,  True,  True, False, False, False,  True])
    """
    footprint = _footprint(image, footprint)
    dilated = binary_dilation(image, footprint, threads=threads)
    return binary_erosion(dilated, footprint, out=out, threads=threads)
