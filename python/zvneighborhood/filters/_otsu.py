"""Otsu's threshold, as scikit-image 0.19's threshold_otsu finds it: the
histogram (one bin per value for integer images, numpy.histogram's equal
bins for the others) counted in C++, then the bin whose split leaves the
largest variance between the two classes, in the same float64 arithmetic
so that the threshold is scikit-image's to the bit."""

import operator
import warnings

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous
from ..ndimage._support import check_threads

#: Beyond this many bins (and the pixel count), an integer image's
#: histogram keeps only the values it holds, which gives the same threshold
#: (empty bins between values never raise the variance): scikit-image would
#: allocate a bin for every integer between the extremes.
_DENSE_BINS = 1 << 20


def _counts_and_centres(hist):
    """A given histogram (counts, or (counts, centres)) with the empty bins
    at either end dropped, as scikit-image takes it."""
    if isinstance(hist, (tuple, list)):
        counts, centres = hist
    else:
        counts = hist
        centres = np.arange(counts.size)
    if counts[0] == 0 or counts[-1] == 0:
        nonempty = np.flatnonzero(counts > 0)
        first, end = (nonempty[0], nonempty[-1] + 1) if nonempty.size else (0, counts.size)
        counts, centres = counts[first:end], centres[first:end]
    return counts, centres


def dense_integer_bins(least, greatest, size):
    """An integer image of ``size`` pixels between these extremes counts
    one bin per value between them (else the values it holds)."""
    return int(greatest) - int(least) + 1 <= max(_DENSE_BINS, size)


def _integer_histogram(image, least, greatest, threads, size):
    span = int(greatest) - int(least) + 1
    if dense_integer_bins(least, greatest, size):
        lowest = int(least)
        counts = _core.integer_histogram(image, lowest - (1 << 64) if lowest >= 1 << 63 else lowest,
                                         span, threads)
        return counts, np.arange(int(least), int(greatest) + 1)
    values = _core.distinct_values(image)
    counts = _core.measure_regions(image.shape, image, values, None, False, False, False, False,
                                   False, threads)["counts"]
    # Centres as scikit-image numbers them (int64), but for uint64 past its range.
    return counts, values if values.dtype == np.uint64 else values.astype(np.int64)


def _equal_bin_histogram(image, least, greatest, nbins, threads):
    """numpy.histogram(image, nbins): bins in the type numpy picks for them
    (float32 or float64; bool is counted as uint8 in float64)."""
    if isinstance(nbins, bool) or operator.index(nbins) < 1:
        raise ValueError("`bins` must be positive, when an integer")
    nbins = operator.index(nbins)
    if image.dtype == np.bool_:
        image = image.view(np.uint8)
        least, greatest = np.uint8(least), np.uint8(greatest)
    if not (np.isfinite(least) and np.isfinite(greatest)):
        raise ValueError(f"autodetected range of [{least}, {greatest}] is not finite")
    bin_type = np.result_type(least, greatest, image)
    if np.issubdtype(bin_type, np.integer):
        bin_type = np.result_type(bin_type, float)
    edges = np.linspace(least, greatest, nbins + 1, endpoint=True, dtype=bin_type)
    scale = nbins / np.subtract(greatest, least, dtype=np.result_type(greatest, least))
    counts = _core.uniform_histogram(image, edges.astype(np.float64).tolist(), float(scale),
                                     bin_type == np.float32, threads)
    return counts, (edges[:-1] + edges[1:]) / 2.


def histogram(image, least, greatest, nbins, threads, size=None):
    """(counts, bin centres) of image's values between the extremes least
    and greatest, as threshold_otsu bins them; an integer image binned as
    one of ``size`` pixels (default its own) would be, so that the parts of
    a larger image bin alike."""
    least, greatest = image.dtype.type(least), image.dtype.type(greatest)
    if np.issubdtype(image.dtype, np.integer):
        return _integer_histogram(image, least, greatest, threads,
                                  image.size if size is None else size)
    if image.dtype.kind == "f" and (np.isnan(least) or np.isnan(greatest)):
        least = greatest = np.nan
    return _equal_bin_histogram(image, least, greatest, nbins, threads)


def otsu_bin(counts, centres):
    """The centre of the bin below which the split has the largest variance
    between classes (the first such bin)."""
    counts = counts.astype(float)
    weighted = counts * centres
    below = np.cumsum(counts)
    above = np.cumsum(counts[::-1])[::-1]
    mean_below = np.cumsum(weighted) / below
    mean_above = (np.cumsum(weighted[::-1]) / above[::-1])[::-1]
    between = below[:-1] * above[1:] * (mean_below[:-1] - mean_above[1:]) ** 2
    return centres[np.argmax(between)]


def extremes(image, threads):
    """The least and greatest value of a non-empty image (both NaN where it
    holds a NaN), in one pass."""
    return tuple(_core.image_extremes(native_contiguous(image), threads))


def check_image(image, stacklevel):
    """Warns of an image that looks like colour; refuses the types Otsu's
    method does not bin (TypeError)."""
    if image.ndim > 2 and image.shape[-1] in (3, 4):
        warnings.warn(f"threshold_otsu is expected to work correctly only for grayscale "
                      f"images; image shape {image.shape} looks like that of an RGB image.",
                      stacklevel=stacklevel)
    if image.dtype.kind not in "biuf" or image.dtype.itemsize > 8:
        raise TypeError(f"threshold_otsu takes bool, integer or real images, not {image.dtype}")
    if image.dtype == np.float16:
        raise NotImplementedError("threshold_otsu of a float16 image is not built here")


def threshold_otsu(image=None, nbins=256, *, hist=None, threads=1):
    """The threshold above which pixels are foreground by Otsu's method:
    the split of the histogram (of nbins equal bins for floating-point
    images; one bin per value for integer images, nbins ignored; or hist,
    counts or (counts, bin centres), given instead) that leaves the largest
    variance between the two classes. An image of a single value gives that
    value. threads (ours) counts the histogram on that many threads (0:
    every core); the threshold does not depend on it.

    >>> threshold_otsu(np.array([0.0, 0.1, 0.9, 1.0]), nbins=4)
    0.125
    """
    check_threads(threads)
    if image is not None:
        image = np.asarray(image)
        check_image(image, stacklevel=3)
        first = image.ravel()[0]  # an empty image raises IndexError, as scikit-image does
        image = native_contiguous(image)
        least, greatest = extremes(image, threads)
        if least == greatest:
            return first
    if hist is not None:
        counts, centres = _counts_and_centres(hist)
    elif image is None:
        raise Exception("Either image or hist must be provided.")
    else:
        counts, centres = histogram(image, least, greatest, nbins, threads)
    return otsu_bin(counts, centres)
