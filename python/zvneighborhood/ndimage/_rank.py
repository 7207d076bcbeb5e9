"""Rank, median and percentile filters, as scipy.ndimage 1.10 has them. Each
function also takes threads (default 1; 0 = every core)."""

import math
import operator
import warnings

import numpy as np

from .. import _core
from . import _support
from ._filters import maximum_filter, minimum_filter


def _footprint(input, size, footprint):
    if footprint is None:
        if size is None:
            raise RuntimeError("no footprint or filter size provided")
        return np.ones(_support.normalize_sequence(size, input.ndim), dtype=bool)
    return np.asarray(footprint, dtype=bool)


# Ranks beyond a 64-bit integer lie outside every footprint.
_RANKS = range(-2**63, 2**63)


def _resolve_rank(operation, rank, count):
    """The rank, from 0, that scipy picks among count neighbors: the
    operations library's rule, with scipy's errors."""
    if operation == "median":
        rank = _core.median_rank(count)
    elif operation == "percentile":
        if math.isnan(rank):
            raise ValueError("cannot convert float NaN to integer")
        try:
            return _core.percentile_rank(rank, count)
        except ValueError:
            raise RuntimeError("invalid percentile") from None
    try:
        if rank not in _RANKS:
            raise ValueError
        return _core.filter_rank(rank, count)
    except ValueError:
        raise RuntimeError("rank not within filter footprint size") from None


def _rank_filter(operation, input, rank, size, footprint, output, mode, cval, origin, threads):
    if size is not None and footprint is not None:
        warnings.warn("ignoring size because footprint is set", UserWarning, stacklevel=3)
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if input.dtype.kind == "c":
        raise TypeError("Complex type not supported")
    origins = _support.normalize_sequence(origin, input.ndim)
    footprint = _footprint(input, size, footprint)
    shape = [extent for extent in footprint.shape if extent > 0]
    if len(shape) != input.ndim:
        raise RuntimeError("filter footprint array has incorrect shape.")
    for axis_origin, extent in zip(origins, shape):
        if not 0 <= extent // 2 + axis_origin < extent:
            raise ValueError("invalid origin")
    count = int(np.count_nonzero(footprint))
    resolved = _resolve_rank(operation, rank, count)
    # The extremes are scipy's minimum and maximum filters, whose rules
    # (separable boxes, a mode per axis, cval as a double) differ.
    if resolved == 0:
        return minimum_filter(input, None, footprint, output, mode, cval, origins,
                              threads=threads)
    if resolved == count - 1:
        return maximum_filter(input, None, footprint, output, mode, cval, origins,
                              threads=threads)
    output = _support.get_output(output, input)
    mode = _support.MODES[_support.check_single_mode(
        mode, "A sequence of modes is not supported by non-separable rank filters")]
    _support.check_image_dtype(input.dtype)
    _support.check_image_dtype(output.dtype)
    neighbors = _support.footprint(np.ascontiguousarray(footprint),
                                   [operator.index(o) for o in origins])
    cval = _support.real_number(cval)
    if operation == "median":
        def select(target):
            _core.median_filter(input, target, neighbors, mode, cval, threads)
    elif operation == "percentile":
        def select(target):
            _core.percentile_filter(input, target, neighbors, rank, mode, cval, threads)
    else:
        def select(target):
            _core.rank_filter(input, target, neighbors, rank, mode, cval, threads)

    # scipy selects among doubles and casts the result as C casts a double.
    # Selection commutes with rounding to double, so selecting in the
    # input's dtype, then going through double, gives its values.
    return _support.write_through(output, input, input.dtype, select, via_double=True)


def rank_filter(input, rank, size=None, footprint=None, output=None, mode="reflect", cval=0.0,
                origin=0, *, threads=1):
    """The rank-th smallest (from 0; negative counts from the largest) of
    input(x + d) over the footprint (or a box of ``size``), centred at
    shape // 2 + origin. NaN ranks above every number.

    >>> rank_filter(np.array([[4, 2, 7], [1, 8, 3]]), 1, size=(2, 3), mode="nearest")
    array([[2, 2, 2],
           [1, 2, 3]])
    """
    rank = operator.index(rank)
    return _rank_filter("rank", input, rank, size, footprint, output, mode, cval, origin, threads)


def median_filter(input, size=None, footprint=None, output=None, mode="reflect", cval=0.0,
                  origin=0, *, threads=1):
    """The median of input(x + d) over the footprint (or a box of
    ``size``): of n neighbors, the (n // 2)-th smallest from 0, the upper
    one for even n.

    >>> median_filter(np.array([1, 9, 2, 8, 3, 7]), size=3)
    array([1, 2, 8, 3, 7, 7])
    >>> median_filter(np.array([1, 9, 2, 8]), footprint=[1, 0, 1, 1], mode="constant", cval=5)
    array([5, 5, 2, 8])
    """
    return _rank_filter("median", input, 0, size, footprint, output, mode, cval, origin, threads)


def percentile_filter(input, percentile, size=None, footprint=None, output=None,
                      mode="reflect", cval=0.0, origin=0, *, threads=1):
    """The percentile (in [-100, 100]; negative counts percentile + 100) of
    input(x + d) over the footprint (or a box of ``size``): of n neighbors,
    the floor(n * percentile / 100)-th smallest from 0, the largest for 100.

    >>> percentile_filter(np.array([1.0, 9.0, 2.0, 8.0, 3.0]), 25, size=4, mode="wrap")
    array([3., 2., 2., 3., 2.])
    """
    return _rank_filter("percentile", input, percentile, size, footprint, output, mode, cval,
                        origin, threads)
