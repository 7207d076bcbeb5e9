"""Statistics over labelled regions, as scipy.ndimage 1.10 has them: sums,
means, variances, extremes and their positions, medians, centres of mass and
histograms. Each takes a keyword ``threads`` (default 1; 0 = every core);
the results do not depend on it."""

import numpy as np

from .. import _core
from ._label_groups import comprehension_index
from ._regions import Regions, _one_dimensional, measure, values_at


def _sum_dtype(dtype):
    return np.add.reduce(np.zeros(0, dtype)).dtype


def _group_sums(regions, found):
    return _group_sums_of(found, regions.input.dtype, regions.single)


def _group_sums_of(found, input_dtype, single):
    """The sums per region: float64 for listed labels (as bincount adds),
    the dtype numpy's sum gives for a single group."""
    if not single:
        return found["sums"]
    dtype = _sum_dtype(input_dtype)
    if dtype.kind in "iu":
        return found["wrapped_sums"].view(np.int64 if dtype.kind == "i" else np.uint64).astype(dtype)
    return found["sums"].astype(dtype)


def _counts_and_sums(input, labels, index, threads):
    regions = Regions(input, labels, index, threads)
    found = measure(regions, sums=True)
    return regions, found["counts"], _group_sums(regions, found)


def sum_labels(input, labels=None, index=None, *, threads=1):
    """The sum of the values of each labelled region.

    >>> sum_labels(np.array([1, 2, 3, 4]), np.array([1, 1, 2, 0]), [1, 2, 5])
    array([3., 3., 0.])
    """
    regions, _, sums = _counts_and_sums(input, labels, index, threads)
    return regions.spread(sums, 0)


def sum(input, labels=None, index=None, *, threads=1):
    """sum_labels under its former name.

    >>> sum(np.array([1, 2, 3]), np.array([1, 1, 2]), 1)
    3
    """
    return sum_labels(input, labels, index, threads=threads)


def mean(input, labels=None, index=None, *, threads=1):
    """The mean of the values of each labelled region (NaN where empty).

    >>> mean(np.array([1, 2, 3, 6]), np.array([1, 1, 2, 2]), [1, 2])
    array([1.5, 4.5])
    """
    regions, counts, sums = _counts_and_sums(input, labels, index, threads)
    if regions.single:
        return sums[0] / np.asanyarray(counts[0]).astype(np.float64)
    counts = regions.spread(counts, 0)
    return regions.spread(sums, 0) / np.asanyarray(counts).astype(np.float64)


def variance(input, labels=None, index=None, *, threads=1):
    """The variance of the values of each labelled region, about its mean.

    >>> variance(np.array([1, 3, 3, 7]), np.array([1, 1, 2, 2]), [1, 2])
    array([1., 4.])
    """
    regions = Regions(input, labels, index, threads)
    found = measure(regions, sums=True)
    counts = found["counts"]
    with np.errstate(invalid="ignore", divide="ignore"):
        means = found["sums"] / counts
    if regions.nothing:
        centred = np.zeros(1)
    else:
        values = _one_dimensional(regions.values)
        centred = _core.centred_square_sums(*regions.arguments(), values, list(means), regions.threads)
    if regions.single:
        return centred[0] / np.asanyarray(counts[0]).astype(float)
    return regions.spread(centred, 0) / np.asanyarray(regions.spread(counts, 0)).astype(float)


def standard_deviation(input, labels=None, index=None, *, threads=1):
    """The standard deviation of the values of each labelled region.

    >>> standard_deviation(np.array([1, 3, 3, 7]), np.array([1, 1, 2, 2]), [1, 2])
    array([1., 2.])
    """
    return np.sqrt(variance(input, labels, index, threads=threads))


def _refuse_empty(regions, counts):
    # scipy's selections reduce the whole (empty) image or group first.
    if regions.input.size == 0 or (regions.single and counts[0] == 0):
        raise ValueError("zero-size array to reduction operation minimum which has no identity")


def _extremes(input, labels, index, threads):
    regions = Regions(input, labels, index, threads)
    found = measure(regions, extremes=True)
    _refuse_empty(regions, found["counts"])
    return regions, found


def _single_least(regions, found):
    # numpy's min of one group propagates NaN, where the sorted order of
    # listed labels puts it last.
    least = values_at(regions, found["min_positions"])
    if regions.single and regions.input.dtype.kind == "f":
        greatest = values_at(regions, found["max_positions"])
        least = np.where(np.isnan(greatest), greatest, least)
    return least


def minimum(input, labels=None, index=None, *, threads=1):
    """The least value of each labelled region (0 where empty).

    >>> minimum(np.array([4, 3, 9, 7]), np.array([1, 1, 2, 2]), [1, 2, 3])
    array([3, 7, 0])
    """
    regions, found = _extremes(input, labels, index, threads)
    return regions.spread(_single_least(regions, found), 0)


def maximum(input, labels=None, index=None, *, threads=1):
    """The greatest value of each labelled region (0 where empty).

    >>> maximum(np.array([4, 3, 9, 7]), np.array([1, 1, 2, 2]), [1, 2])
    array([4, 9])
    """
    regions, found = _extremes(input, labels, index, threads)
    return regions.spread(values_at(regions, found["max_positions"]), 0)


def _subscripts(regions, positions):
    """C-order positions as tuples of subscripts, as scipy writes them."""
    return subscripts_in(regions.input.shape, positions)


def subscripts_in(shape, positions):
    """C-order positions in an array of shape as tuples of subscripts."""
    dims = np.array(shape)
    dim_prod = np.cumprod([1] + list(dims[:0:-1]))[::-1]
    positions = np.maximum(positions, 0)
    if np.isscalar(positions) or np.ndim(positions) == 0:
        return tuple((positions // dim_prod) % dims)
    return [tuple(v) for v in (np.asarray(positions).reshape(-1, 1) // dim_prod) % dims]


def minimum_position(input, labels=None, index=None, *, threads=1):
    """The subscripts of the first least value of each labelled region.

    >>> minimum_position(np.array([[4, 3], [9, 7]]), np.array([[1, 1], [2, 2]]), [1, 2])
    [(0, 1), (1, 1)]
    """
    regions, found = _extremes(input, labels, index, threads)
    return _subscripts(regions, regions.spread(found["min_positions"], 0))


def maximum_position(input, labels=None, index=None, *, threads=1):
    """The subscripts of the first greatest value of each labelled region.

    >>> maximum_position(np.array([[4, 3], [9, 7]]))
    (1, 0)
    """
    regions, found = _extremes(input, labels, index, threads)
    return _subscripts(regions, regions.spread(found["max_positions"], 0))


def extrema(input, labels=None, index=None, *, threads=1):
    """(minimums, maximums, their positions) of each labelled region.

    >>> extrema(np.array([4, 3, 9, 7]), np.array([1, 1, 2, 2]), 2)
    (7, 9, (3,), (2,))
    """
    regions, found = _extremes(input, labels, index, threads)
    least = regions.spread(_single_least(regions, found), 0)
    greatest = regions.spread(values_at(regions, found["max_positions"]), 0)
    return (least, greatest, _subscripts(regions, regions.spread(found["min_positions"], 0)),
            _subscripts(regions, regions.spread(found["max_positions"], 0)))


def median(input, labels=None, index=None, *, threads=1):
    """The median of the values of each labelled region (0 where an index
    value labels nothing).

    >>> median(np.array([1, 2, 4, 9, 7]), np.array([1, 1, 1, 2, 2]), [1, 2])
    array([2., 8.])
    """
    regions = Regions(input, labels, index, threads)
    if regions.input.size == 0 and not regions.single:
        _refuse_empty(regions, None)
    if regions.nothing:
        medians = np.full(1, np.nan)
    else:
        values = _one_dimensional(regions.values)
        medians = _core.region_medians(*regions.arguments(), values)
        if not regions.single:
            medians[measure(regions, with_values=False)["counts"] == 0] = 0
    if regions.input.dtype.kind == "f":
        # scipy averages the middle values in the input's float type.
        medians = medians.astype(regions.input.dtype.newbyteorder("="))
    if regions.single:
        return medians.dtype.type(medians[0])
    return regions.spread(medians, 0)


def center_of_mass(input, labels=None, index=None, *, threads=1):
    """The centre of mass of the values of each labelled region, as a tuple
    of coordinates (a list of them for a list of labels).

    >>> center_of_mass(np.array([[0, 1], [0, 3]]))
    (0.75, 1.0)
    """
    regions = Regions(input, labels, index, threads)
    found = measure(regions, sums=True, weighted_subscript_sums=True)
    with np.errstate(invalid="ignore", divide="ignore"):
        centres = found["weighted_subscript_sums"][:, ::-1] / found["sums"][:, None]
    if regions.input.ndim == 0:
        centres = centres[:, :0]
    if regions.single:
        return tuple(centres[0])
    return [tuple(v) for v in regions.spread(centres, np.nan)]


def histogram(input, min, max, bins, labels=None, index=None, *, threads=1):
    """The histogram of the values of each labelled region: bins equal bins
    from min to max, as numpy.histogram counts them.

    >>> histogram(np.array([1, 2, 3, 4]), 0, 4, 2, np.array([1, 1, 2, 2]), 2)
    array([0, 2])
    """
    edges = np.linspace(min, max, bins + 1)
    if np.any(edges[:-1] > edges[1:]):
        raise ValueError("`bins` must increase monotonically, when an array")
    if labels is None and index is not None:
        raise ValueError("index without defined labels")
    if labels is not None and index is not None:
        converted = comprehension_index(index, np.asarray(labels).dtype)
        index = converted[0] if np.isscalar(index) else converted
    regions = Regions(input, labels, index, threads, refuse_empty=False)
    if regions.nothing:
        return None
    else:
        values = _one_dimensional(regions.values)
        counts = _core.region_histograms(*regions.arguments(), values, list(edges), regions.threads)
    present = measure(regions, with_values=False)["counts"] > 0
    if regions.single:
        # A scalar index that labels no pixel takes labeled_comprehension's default.
        return counts[0] if present[0] or regions.listed is None else None
    result = np.empty(regions.slots.shape, object)
    for place, slot in np.ndenumerate(regions.slots):
        result[place] = counts[slot] if slot >= 0 and present[slot] else None
    return result
