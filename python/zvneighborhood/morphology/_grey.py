"""Grey morphology under scikit-image 0.19's names and conventions: scipy's
reflect border, the footprint centred at shape // 2 (a 2-D footprint of even
side may be padded with a zero row or column first, by shift_x and shift_y),
dilation by the footprint itself rather than its reflection, and openings and
closings of even footprints computed on the image padded with its edge
values."""

import numpy as np

from .. import ndimage
from ._renamed_keywords import selem_renamed


def _footprint(image, footprint):
    """The footprint as an array; the cross of connectivity 1 when None."""
    if footprint is None:
        return ndimage.generate_binary_structure(np.ndim(image), 1)
    return np.array(footprint)


def _shifted(footprint, shift_x, shift_y):
    """A 2-D footprint of even side padded to odd with a zero row (column)
    after it when shift_x (shift_y), before it otherwise."""
    if footprint.ndim != 2:
        return footprint
    padding = [(0, 0), (0, 0)]
    for axis, after in ((0, shift_x), (1, shift_y)):
        if footprint.shape[axis] % 2 == 0:
            padding[axis] = (0, 1) if after else (1, 0)
    return np.pad(footprint, padding)


def _output(image, out):
    return np.empty_like(image) if out is None else out


@selem_renamed
def erosion(image, footprint=None, out=None, shift_x=False, shift_y=False, *, threads=1):
    """Grey erosion: each pixel becomes the minimum of the pixels that the
    footprint (the cross of connectivity 1 by default) marks around it.

    >>> erosion(np.array([[5, 5, 5], [5, 1, 5], [5, 5, 5]], np.uint8))
    array([[5, 1, 5],
           [1, 1, 1],
           [5, 1, 5]], dtype=uint8)
    """
    footprint = _shifted(_footprint(image, footprint), shift_x, shift_y)
    out = _output(image, out)
    ndimage.grey_erosion(image, footprint=footprint, output=out, threads=threads)
    return out


@selem_renamed
def dilation(image, footprint=None, out=None, shift_x=False, shift_y=False, *, threads=1):
    """Grey dilation: each pixel becomes the maximum of the pixels that the
    footprint (not its reflection) marks around it.

    >>> dilation(np.array([0, 0, 9, 0, 0]), np.array([1, 1, 0]))
    array([0, 0, 9, 9, 0])
    """
    footprint = _shifted(_footprint(image, footprint), shift_x, shift_y)
    out = _output(image, out)
    # scipy's dilation reflects its footprint; reflected twice, it is ours.
    ndimage.grey_dilation(image, footprint=footprint[(slice(None, None, -1),) * footprint.ndim],
                          output=out, threads=threads)
    return out


def _composed(first, second, image, footprint, out, threads):
    """second(first(image)), the second with its even footprint shifted the
    other way, on the image padded by the footprint's extent less one along
    each even axis (its edge values repeated) when any axis is even."""
    footprint = _footprint(image, footprint)
    out = _output(image, out)
    widths = [(extent - 1, extent - 1) if extent % 2 == 0 else (0, 0)
              for extent in footprint.shape]
    padded = np.pad(image, widths, mode="edge") if any(w for w, _ in widths) else image
    result = second(first(padded, footprint, threads=threads), footprint,
                    out=out if padded is image else None, shift_x=True, shift_y=True,
                    threads=threads)
    if padded is not image:
        out[...] = result[tuple(slice(w, w + extent)
                                for (w, _), extent in zip(widths, np.shape(image)))]
    return out


@selem_renamed
def opening(image, footprint=None, out=None, *, threads=1):
    """Grey opening: erosion, then dilation, by the same footprint.

    >>> opening(np.array([0, 9, 0, 7, 7, 0]), np.ones(2))
    array([0, 0, 0, 7, 7, 0])
    """
    return _composed(erosion, dilation, image, footprint, out, threads)


@selem_renamed
def closing(image, footprint=None, out=None, *, threads=1):
    """Grey closing: dilation, then erosion, by the same footprint.

    >>> closing(np.array([9, 0, 9, 7, 0, 0]), np.ones(3))
    array([9, 9, 9, 7, 0, 0])
    """
    return _composed(dilation, erosion, image, footprint, out, threads)


@selem_renamed
def white_tophat(image, footprint=None, out=None, *, threads=1):
    """The image less its opening: the bright details smaller than the
    footprint. A bool image gives the exclusive or.

    >>> white_tophat(np.array([1, 1, 8, 1, 1], np.uint8), np.ones(3))
    array([0, 0, 7, 0, 0], dtype=uint8)
    """
    footprint = _footprint(image, footprint)
    if out is image:
        # scikit-image subtracts its own opening here, which for a footprint
        # that is not symmetric differs from the top-hat it gives otherwise;
        # ours is the same top-hat either way.
        out[...] = white_tophat(image, footprint, threads=threads)
        return out
    out = _output(image, out)
    # scipy's top-hat works on a bool image and output as their bytes.
    as_bytes = [a.view(np.uint8) if isinstance(a, np.ndarray) and a.dtype == bool else a
                for a in (image, out)]
    ndimage.white_tophat(as_bytes[0], footprint=footprint, output=as_bytes[1], threads=threads)
    return out


@selem_renamed
def black_tophat(image, footprint=None, out=None, *, threads=1):
    """The closing less the image: the dark details smaller than the
    footprint, bright. A bool image gives the exclusive or.

    >>> black_tophat(np.array([8, 8, 1, 8, 8], np.uint8), np.ones(3))
    array([0, 0, 7, 0, 0], dtype=uint8)
    """
    original = image.copy() if out is image else image
    out = closing(image, footprint, out=out, threads=threads)
    if out.dtype == bool:
        return np.logical_xor(out, original, out=out)
    out -= original  # in place, as the output's own type subtracts (masks of masked arrays)
    return out
