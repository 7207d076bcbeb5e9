"""The core's neighborhoods in numpy's terms.

Offsets are given per numpy axis: a C-ordered array of shape ``s`` is the
core's column-major image of sizes ``s`` reversed, so flat indices coincide
and "leading" (after the centre in flat order) means the same in both.
"""

import operator
import sys

import numpy as np

from . import _core

# Where the centre of a footprint lies along an axis of size d.
_CENTER_MODES = {
    "round_up": 0,  # d // 2, the element scipy.ndimage's origin 0 takes
    "round_down": 2,  # (d - 1) // 2
    "first": 4,  # 0: every offset is 0 or positive
    "last": 8,  # d - 1: every offset is 0 or negative
}

# Connectivities named by their neighbor count (the centre counted), and the
# rank each belongs to.
_NAMED_CONNECTIVITIES = {4: 2, 8: 2, 6: 3, 18: 3, 26: 3}


def _sparse_as_dense(value):
    """(dense value, whether value was sparse storage)."""
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(value):
        return value.toarray(), True
    return value, False


class Neighborhood:
    """An ordered list of offsets from a centre pixel, one row per neighbor.

    >>> nh = Neighborhood.from_connectivity(2, 1)
    >>> nh.offsets.tolist()
    [[-1, 0], [0, -1], [0, 0], [0, 1], [1, 0]]
    >>> nh.leading().offsets.tolist()
    [[0, 1], [1, 0]]
    """

    __slots__ = ("_core",)

    def __init__(self, core):
        if not isinstance(core, _core.Neighborhood):
            raise TypeError("build a Neighborhood with from_connectivity or from_footprint")
        self._core = core

    @classmethod
    def from_connectivity(cls, ndim, connectivity):
        """The neighborhood of a connectivity in ``ndim`` dimensions.

        ``connectivity`` counts as scipy.ndimage.generate_binary_structure
        does (1 to ``ndim``: the neighbors with at most that many nonzero
        offsets), or names a neighbor count: 4 or 8 in two dimensions, 6, 18
        or 26 in three. Neighbors come in flat (C) order of the 3 x ... x 3
        block.

        >>> len(Neighborhood.from_connectivity(3, 18)), len(Neighborhood.from_connectivity(3, 2))
        (19, 19)
        """
        ndim = operator.index(ndim)
        connectivity = operator.index(connectivity)
        if ndim < 1:
            raise ValueError(f"ndim must be at least 1, not {ndim}")
        if connectivity == ndim:
            return cls(_core.Neighborhood.full_connectivity(ndim))
        if 1 <= connectivity < ndim:
            distance = np.abs(np.indices((3,) * ndim) - 1).sum(axis=0)
            domain = (distance <= connectivity).astype(np.float64)
            return cls(_core.Neighborhood.from_domain(domain, _CENTER_MODES["round_up"]))
        named_rank = _NAMED_CONNECTIVITIES.get(connectivity)
        if named_rank is not None and named_rank != ndim:
            raise ValueError(
                f"connectivity {connectivity} is {named_rank}-dimensional, not {ndim}-dimensional")
        if named_rank is None and connectivity < 1:
            raise ValueError(f"connectivity must be at least 1, not {connectivity}")
        scalar = np.float64(connectivity)
        # The core's own check rejects every other value with its identifier.
        _core.check_domain(scalar)
        return cls(_core.Neighborhood.from_domain_or_scalar(scalar, _CENTER_MODES["round_up"]))

    @classmethod
    def from_footprint(cls, footprint, center="round_up"):
        """One neighbor per nonzero element of ``footprint``, in flat (C) order.

        The offsets count from the centre element, chosen per axis of size d
        by ``center``: ``"round_up"`` (d // 2, scipy.ndimage's centre),
        ``"round_down"`` ((d - 1) // 2), ``"first"`` (0) or ``"last"``
        (d - 1), or the core's numbers of these, 0, 2, 4 and 8. Accepted
        dtypes: those the core reads (bool, float64, float32, (u)int8,
        (u)int16, (u)int32) and 64-bit integers, numpy's default, which count
        their nonzero elements as the others do; others raise
        UnsupportedDataTypeError.

        >>> Neighborhood.from_footprint([[1, 0], [0, 1]], center="first").offsets.tolist()
        [[0, 0], [1, 1]]
        """
        if isinstance(center, str) and center in _CENTER_MODES:
            mode = _CENTER_MODES[center]
        elif not isinstance(center, (str, bool)) and center in _CENTER_MODES.values():
            mode = center  # the core's DomainCenterMode number
        else:
            raise ValueError(f"center must be one of {', '.join(map(repr, _CENTER_MODES))} "
                             f"(or the core's 0, 2, 4, 8), not {center!r}")
        footprint, sparse = _sparse_as_dense(footprint)
        footprint = np.asarray(footprint)
        if footprint.ndim == 0:
            raise ValueError("footprint must have at least one dimension")
        if footprint.dtype.kind in "iu" and footprint.dtype.itemsize == 8:
            footprint = footprint != 0
        return cls(_core.Neighborhood.from_domain(footprint, mode, sparse))

    @property
    def offsets(self):
        """int64 array of shape (neighbors, ndim), column k along numpy axis k.

        >>> Neighborhood.from_footprint(np.array([[1, 1, 0]])).offsets
        array([[ 0, -1],
               [ 0,  0]])
        """
        return self._core.offsets

    @property
    def ndim(self):
        """The number of dimensions.

        >>> Neighborhood.from_connectivity(3, 26).ndim
        3
        """
        return self._core.ndim

    def __len__(self):
        return len(self._core)

    def leading(self):
        """The neighbors after the centre in flat order (the centre excluded).

        >>> Neighborhood.from_connectivity(1, 1).leading().offsets.tolist()
        [[1]]
        """
        return Neighborhood(self._core.leading())

    def trailing(self):
        """The neighbors before the centre in flat order (the centre excluded).

        >>> Neighborhood.from_connectivity(1, 1).trailing().offsets.tolist()
        [[-1]]
        """
        return Neighborhood(self._core.trailing())

    def without_origin(self):
        """Every neighbor but the centre (all offsets zero).

        >>> len(Neighborhood.from_connectivity(2, 2).without_origin())
        8
        """
        return Neighborhood(self._core.without_origin())

    def reflect(self):
        """The neighborhood mirrored through its centre, neighbors in the same order.

        >>> Neighborhood.from_footprint([1, 1], center="first").reflect().offsets.tolist()
        [[0], [-1]]
        """
        return Neighborhood(self._core.reflect())

    def __eq__(self, other):
        if not isinstance(other, Neighborhood):
            return NotImplemented
        return self.ndim == other.ndim and np.array_equal(self.offsets, other.offsets)

    __hash__ = None

    def __repr__(self):
        return f"Neighborhood(ndim={self.ndim}, offsets={self.offsets.tolist()})"


def check_domain(value):
    """Check a neighborhood domain as the core does; raise its error if bad.

    Acceptable: a real float64 array of zeros and ones, or a one-element
    value of 0, 1, 4, 6, 8, 18 or 26.

    >>> check_domain(np.ones((3, 3)))
    >>> check_domain(np.float64(5))
    Traceback (most recent call last):
    ...
    zvneighborhood._errors.InvalidScalarDomainError: A scalar neighborhood domain must be 0, 1, 4, 6, 8, 18 or 26. (images:neighborhood:invalidScalarDomain)
    """
    value, sparse = _sparse_as_dense(value)
    _core.check_domain(value, sparse)


def _shape(shape):
    return [operator.index(size) for size in shape]


def neighbor_table(neighborhood, shape):
    """The flat indices of every pixel's neighbors in a C-ordered array of ``shape``.

    An int64 array of shape (pixels, neighbors): row p holds, per neighbor,
    the flat index of pixel p + offset, or -1 where that lies outside.

    >>> nh = Neighborhood.from_connectivity(1, 1)
    >>> neighbor_table(nh, (3,)).tolist()
    [[-1, 0, 1], [0, 1, 2], [1, 2, -1]]
    """
    return _core.neighbor_table(neighborhood._core, _shape(shape))


def runs(neighborhood, shape):
    """The runs of consecutive pixels (along the last axis) that share one
    in-bounds neighbor set.

    A list of ``(first_pixel, length, offsets)``: the in-bounds neighbors of
    every pixel p of the run are ``p + offsets``, flat indices, in neighbor
    order.

    >>> [(first, length, offsets.tolist()) for first, length, offsets
    ...  in runs(Neighborhood.from_connectivity(1, 1), (4,))]
    [(0, 1, [0, 1]), (1, 2, [-1, 0, 1]), (3, 1, [-1, 0])]
    """
    return _core.runs(neighborhood._core, _shape(shape))
