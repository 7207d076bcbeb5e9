"""Chunked forms of zvneighborhood.filters for dask arrays."""

import dask
import numpy as np

from .._visiting_order import native_contiguous
from ..filters import _otsu
from ..ndimage._support import check_threads
from ._overlap import as_dask
from ._tree import tree_reduce


def threshold_otsu(image, nbins=256, *, threads=1):
    """zvneighborhood.filters.threshold_otsu over a dask array, the same
    threshold to the bit: the extremes and then the histogram counted chunk
    by chunk in the whole-array function's bins and added in a tree of
    tasks. Computes (the bins depend on the extremes)."""
    check_threads(threads)
    image = as_dask(image)
    _otsu.check_image(image, stacklevel=2)
    first = image[(0,) * image.ndim]
    chunks = image.to_delayed().ravel().tolist()
    ends = dask.compute([dask.delayed(_otsu.extremes)(chunk, threads) for chunk in chunks], first)
    least = _otsu.extremes(np.array([end[0] for end in ends[0]]), 1)[0]
    greatest = _otsu.extremes(np.array([end[1] for end in ends[0]]), 1)[1]
    if least == greatest:
        return ends[1][()]
    parts = [dask.delayed(_histogram)(chunk, least, greatest, nbins, threads, image.size)
             for chunk in chunks]
    counts, centres = tree_reduce(_added, parts).compute()
    return _otsu.otsu_bin(counts, centres)


def _histogram(chunk, least, greatest, nbins, threads, size):
    return _otsu.histogram(native_contiguous(chunk), least, greatest, nbins, threads, size)


def _added(first, second):
    """Two chunks' histograms as one: bin by bin where they share their
    bins, else (integer images of values far apart, binned by the values
    they hold) over the union of their values."""
    (counts, centres), (other_counts, other_centres) = first, second
    if np.array_equal(centres, other_centres):
        return counts + other_counts, centres
    values, places = np.unique(np.concatenate([centres, other_centres]), return_inverse=True)
    return np.bincount(places, np.concatenate([counts, other_counts]).astype(np.float64),
                       values.size).astype(counts.dtype), values
