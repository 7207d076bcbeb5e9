"""regionprops_table, as scikit-image 0.19 has it, for the properties one
or two passes over the image give: every region's accumulators at once, not
a bounding box per region."""

import inspect

import numpy as np

from .. import _core
from ..ndimage import _support
from ..ndimage._label_groups import boxes_as_slices
from ..ndimage._regions import _image, measure_each_label, positive_labels
from ._euler import euler_number

# Each property built here, under scikit-image 0.19's names and the former
# names it still takes.
ALIASES = {
    "Area": "area", "BoundingBox": "bbox", "BoundingBoxArea": "area_bbox", "bbox_area": "area_bbox",
    "CentralMoments": "moments_central", "Centroid": "centroid", "Coordinates": "coords",
    "EquivDiameter": "equivalent_diameter_area", "equivalent_diameter": "equivalent_diameter_area",
    "EulerNumber": "euler_number", "Extent": "extent", "InertiaTensor": "inertia_tensor",
    "InertiaTensorEigvals": "inertia_tensor_eigvals", "Label": "label",
    "LocalCentroid": "centroid_local", "local_centroid": "centroid_local",
    "MaxIntensity": "intensity_max", "max_intensity": "intensity_max",
    "MeanIntensity": "intensity_mean", "mean_intensity": "intensity_mean",
    "MinIntensity": "intensity_min", "min_intensity": "intensity_min", "Moments": "moments",
    "Slice": "slice", "WeightedCentroid": "centroid_weighted", "weighted_centroid": "centroid_weighted",
}
# scikit-image's other properties (and their former names), not built here.
NOT_BUILT = {
    "area_convex", "convex_area", "ConvexArea", "area_filled", "filled_area", "FilledArea",
    "axis_major_length", "major_axis_length", "MajorAxisLength", "axis_minor_length",
    "minor_axis_length", "MinorAxisLength", "eccentricity", "Eccentricity", "feret_diameter_max",
    "FeretDiameter", "FeretDiameterMax", "image", "Image", "image_convex", "convex_image",
    "ConvexImage", "image_filled", "filled_image", "FilledImage", "image_intensity",
    "intensity_image", "IntensityImage", "moments_hu", "HuMoments", "moments_normalized",
    "NormalizedMoments", "moments_weighted", "weighted_moments", "WeightedMoments",
    "moments_weighted_central", "weighted_moments_central", "WeightedCentralMoments",
    "moments_weighted_hu", "weighted_moments_hu", "WeightedHuMoments",
    "moments_weighted_normalized", "weighted_moments_normalized", "WeightedNormalizedMoments",
    "centroid_weighted_local", "weighted_local_centroid", "WeightedLocalCentroid", "orientation",
    "Orientation", "perimeter", "Perimeter", "perimeter_crofton", "CroftonPerimeter", "solidity",
    "Solidity",
}
INTENSITY = {"intensity_max", "intensity_mean", "intensity_min", "centroid_weighted"}
OBJECTS = {"coords", "slice"}
MOMENTS_ORDER = 3


def _check_images(label_image, intensity_image):
    if label_image.ndim not in (2, 3):
        raise TypeError("Only 2-D and 3-D images supported.")
    if not np.issubdtype(label_image.dtype, np.integer):
        if np.issubdtype(label_image.dtype, bool):
            raise TypeError("Non-integer image types are ambiguous: use skimage.measure.label to label "
                            "the connected components of label_image, or label_image.astype(np.uint8) "
                            "to interpret the True values as a single label.")
        raise TypeError("Non-integer label_image types are ambiguous")
    if intensity_image is None:
        return None
    intensity_image = np.asarray(intensity_image)
    ndim = label_image.ndim
    if not (intensity_image.shape[:ndim] == label_image.shape and intensity_image.ndim in (ndim, ndim + 1)):
        raise ValueError("Label and intensity image shapes must match, except for channel (last) axis.")
    if intensity_image.ndim > ndim:
        raise NotImplementedError("regionprops_table: intensity images with channels are not supported")
    return intensity_image


class _Table:
    """The accumulators of one call, computed on first use."""

    def __init__(self, labels, intensity, threads, names):
        self.labels = _image(labels)
        self.intensity = None if intensity is None else _image(intensity)
        self.raw_intensity = intensity
        self.threads = threads
        # One pass for the labels present, boxes, centroids and every
        # intensity family asked for.
        wanted = {ALIASES.get(name, name) for name in names} if intensity is not None else set()
        families = dict(sums=bool(wanted & {"intensity_mean", "centroid_weighted"}),
                        extremes=bool(wanted & {"intensity_max", "intensity_min"}), boxes=True,
                        subscript_sums=True, weighted_subscript_sums="centroid_weighted" in wanted)
        values = self.intensity if families["sums"] or families["extremes"] else None
        found = measure_each_label(self.labels, values, threads=threads, **families)
        if found is None:
            listed = _image(positive_labels(labels))
            found = _core.measure_regions(labels.shape, self.labels, listed, values, *families.values(), threads)
        else:
            listed = np.arange(1, found["counts"].size + 1).astype(labels.dtype)
        present = found["counts"] > 0
        self.found = {name: column[present] for name, column in found.items()}
        self.listed = listed[present]
        self.area = self.found["counts"]
        self.starts = self.found["box_starts"][:, ::-1]
        self.ends = self.found["box_ends"][:, ::-1]
        self.centroid = self.found["subscript_sums"][:, ::-1] / self.area[:, None]
        self._cache = {}

    def _region_arguments(self):
        return (self.labels.shape, self.labels, self.listed)

    def moments_about(self, origins):
        flat = np.ascontiguousarray(origins[:, ::-1], dtype=np.float64).ravel()
        moments = _core.region_moments(*self._region_arguments(), list(flat), MOMENTS_ORDER, self.threads)
        return moments.reshape((self.listed.size,) + (MOMENTS_ORDER + 1,) * self.labels.ndim)

    def cached(self, name, compute):
        if name not in self._cache:
            self._cache[name] = compute()
        return self._cache[name]


def _values_at(image, positions):
    return image[np.unravel_index(positions, image.shape)].astype(np.double)


def _inertia_tensor(mu):
    ndim = mu.ndim - 1
    mu0 = mu[(slice(None),) + (0,) * ndim]
    tensor = np.zeros((mu.shape[0], ndim, ndim))
    second = [mu[(slice(None),) + tuple(2 * np.eye(ndim, dtype=int)[axis])] for axis in range(ndim)]
    total = np.sum(second, axis=0)
    for axis in range(ndim):
        tensor[:, axis, axis] = (total - second[axis]) / mu0
    for a in range(ndim):
        for b in range(a + 1, ndim):
            mixed = np.zeros(ndim, dtype=int)
            mixed[[a, b]] = 1
            tensor[:, a, b] = tensor[:, b, a] = -mu[(slice(None),) + tuple(mixed)] / mu0
    return tensor


def _property(table, name):
    """The property name for every region, regions first."""
    ndim = table.labels.ndim
    if name == "label":
        # scikit-image's int, unless a label is beyond it (uint64 above 2**63 - 1).
        fits = table.listed.size == 0 or int(table.listed.max()) <= np.iinfo(int).max
        return table.listed.astype(int) if fits else table.listed
    if name == "area":
        return table.area.astype(int)
    if name == "bbox":
        return np.concatenate([table.starts, table.ends], axis=1).astype(int)
    if name == "area_bbox":
        return np.prod(table.ends - table.starts, axis=1).astype(int)
    if name == "extent":
        return table.area / np.prod(table.ends - table.starts, axis=1)
    if name == "centroid":
        return table.centroid
    if name == "centroid_local":
        return table.centroid - table.starts
    if name == "equivalent_diameter_area":
        return (2 * ndim * table.area / np.pi) ** (1 / ndim)
    if name == "slice":
        return boxes_as_slices(table.starts, table.ends, table.area)
    if name == "euler_number":
        return np.array([euler_number(table.labels[box] == label, ndim)
                         for label, box in zip(table.listed, _property(table, "slice"))], int)
    if name == "coords":
        offsets, positions = table.cached("groups", lambda: _core.group_pixels(*table._region_arguments()))
        coords = np.stack(np.unravel_index(positions, table.labels.shape), axis=1) if positions.size else \
            np.zeros((0, ndim), np.intp)
        return [coords[a:b] for a, b in zip(offsets[:-1], offsets[1:])]
    if name == "moments":
        return table.cached("moments", lambda: table.moments_about(table.starts.astype(np.float64)))
    if name == "moments_central":
        return table.cached("moments_central", lambda: table.moments_about(table.centroid))
    if name == "inertia_tensor":
        return _inertia_tensor(_property(table, "moments_central"))
    if name == "inertia_tensor_eigvals":
        eigenvalues = np.clip(np.linalg.eigvalsh(_property(table, "inertia_tensor")), 0, None)
        return eigenvalues[:, ::-1]
    if table.intensity is None:
        raise AttributeError("No intensity image specified.")
    found = table.found
    if name == "intensity_mean":
        return found["sums"] / found["counts"]
    if name == "intensity_max":
        return _values_at(table.raw_intensity, found["max_positions"])
    if name == "intensity_min":
        least = _values_at(table.raw_intensity, found["min_positions"])
        if table.raw_intensity.dtype.kind == "f":
            # numpy's min propagates NaN, which sorts above every number.
            greatest = _values_at(table.raw_intensity, found["max_positions"])
            least = np.where(np.isnan(greatest), greatest, least)
        return least
    if name == "centroid_weighted":
        return found["weighted_subscript_sums"][:, ::-1] / found["sums"][:, None]
    raise AssertionError(name)


def _columns(name, values, separator, out):
    """values (regions first) into the table's columns: one per element."""
    if name in OBJECTS or isinstance(values, list):
        column = np.empty(len(values), object)
        for k, value in enumerate(values):
            column[k] = value
        out[name] = column
        return
    values = np.asarray(values)
    if values.ndim == 1:
        out[name] = values
        return
    for element in np.ndindex(values.shape[1:]):
        out[separator.join(map(str, (name,) + element))] = values[(slice(None),) + element]


def _extra_property(table, label_image, intensity, function, separator, out):
    """function of each region's image (and intensities), as scikit-image
    calls it, one column per element of its result."""
    wants_intensity = len([p for p in inspect.signature(function).parameters.values()
                           if p.default is p.empty]) == 2
    if wants_intensity and intensity is None:
        raise AttributeError(f"intensity image required to calculate {function.__name__}")
    results = []
    for label, start, end in zip(table.listed, table.starts, table.ends):
        box = tuple(slice(int(a), int(b)) for a, b in zip(start, end))
        image = label_image[box] == label
        results.append(function(image, intensity[box]) if wants_intensity else function(image))
    shapes = {np.shape(result) for result in results}
    if len(shapes) == 1 and all(np.isscalar(r) or isinstance(r, np.ndarray) for r in results):
        _columns(function.__name__, np.asarray(results), separator, out)
    else:
        _columns(function.__name__, results, separator, out)


def regionprops_table(label_image, intensity_image=None, properties=("label", "bbox"), *, cache=True,
                      separator="-", extra_properties=None, threads=1):
    """The properties of every labelled region as a dict of columns (numpy
    arrays, one row per label in ascending order), named as scikit-image
    0.19 names them: an array property gives a column per element, named
    with the separator and its indices.

    >>> table = regionprops_table(np.array([[1, 1, 0], [0, 2, 2]]), properties=("label", "area", "centroid"))
    >>> {name: column.tolist() for name, column in table.items()}
    {'label': [1, 2], 'area': [2, 2], 'centroid-0': [0.0, 1.0], 'centroid-1': [0.5, 1.5]}
    """
    threads = _support.check_threads(threads)
    label_image = np.asarray(label_image)
    intensity = _check_images(label_image, intensity_image)
    names = list(properties)
    for name in names:
        canonical = ALIASES.get(name, name)
        if canonical in NOT_BUILT or name in NOT_BUILT:
            raise NotImplementedError(f"regionprops_table: the property {name!r} is not built here")
        if canonical not in ALIASES.values():
            raise AttributeError(f"'<class 'skimage.measure._regionprops.RegionProperties'>' object has no "
                                 f"attribute '{name}'")
        if canonical in INTENSITY and intensity is None:
            raise AttributeError("No intensity image specified.")
    table = _Table(label_image, intensity, threads, names)
    out = {}
    for name in names:
        _columns(name, _property(table, ALIASES.get(name, name)), separator, out)
    for function in extra_properties or ():
        _extra_property(table, label_image, intensity, function, separator, out)
    return out
