"""regionprops, as scikit-image 0.19 has it for the properties the table
builds: one object per region, each property computed for every region at
once on first use (by the same compiled passes as regionprops_table) and
kept."""

import numpy as np

from ..ndimage import _support
from ._regionprops import ALIASES, NOT_BUILT, _check_images, _property, _Table

# The properties scikit-image gives as tuples, lists and Python ints; the
# others as numpy arrays or scalars.
TUPLES = {"bbox", "centroid", "centroid_weighted"}
LISTS = {"inertia_tensor_eigvals"}
INTS = {"label", "area_bbox"}


class RegionProperties:
    """The properties of one region, by attribute or by item.

    >>> region = regionprops(np.array([[0, 3, 3]]))[0]
    >>> region.label, region["bbox"]
    (3, (0, 1, 1, 3))
    """

    def __init__(self, table, row):
        self._table = table
        self._row = row

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        canonical = ALIASES.get(name, name)
        if canonical in NOT_BUILT or name in NOT_BUILT:
            raise NotImplementedError(f"regionprops: the property {name!r} is not built here")
        if canonical not in ALIASES.values():
            raise AttributeError(f"'{type(self).__name__}' object has no attribute '{name}'")
        table = self._table
        values = table.cached("property " + canonical, lambda: _property(table, canonical))[self._row]
        if canonical in TUPLES:
            return tuple(values.tolist())
        if canonical in LISTS:
            return values.tolist()
        return int(values) if canonical in INTS else values

    def __getitem__(self, name):
        return getattr(self, name)

    def __eq__(self, other):
        return isinstance(other, RegionProperties) and self._table is other._table and self._row == other._row

    __hash__ = object.__hash__


def regionprops(label_image, intensity_image=None, cache=True, *, threads=1):
    """One RegionProperties per labelled region, labels ascending.

    >>> [region.area for region in regionprops(np.array([[1, 1, 0], [0, 2, 2]]))]
    [2, 2]
    """
    threads = _support.check_threads(threads)
    label_image = np.asarray(label_image)
    intensity = _check_images(label_image, intensity_image)
    wanted = ("intensity_mean", "intensity_max", "centroid_weighted") if intensity is not None else ()
    table = _Table(label_image, intensity, threads, wanted)
    return [RegionProperties(table, row) for row in range(table.listed.size)]
