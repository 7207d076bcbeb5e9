"""The segmentation of bright objects, end to end, as scikit-image's
watershed example does it: smooth, threshold (Otsu's unless given), open,
fill holes, label and drop the small objects, distance to the background,
its peaks in each object, one marker per peak, the watershed of the negated
distance from the markers inside the objects, and a table of the objects'
properties. SegmentationSettings holds every step's parameters and their
checks: the one place the tool and the chunked form read defaults from."""

import dataclasses
import math
import time
from dataclasses import dataclass, field
from typing import Optional

import numpy as np


def _setting(default, help):
    return field(default=default, metadata={"help": help})


@dataclass(frozen=True)
class SegmentationSettings:
    """The parameters of every step, checked when made (ValueError).

    >>> SegmentationSettings(min_distance=3).min_distance
    3
    >>> SegmentationSettings(sigma=-1)
    Traceback (most recent call last):
    ValueError: sigma must be a finite number at least 0, not -1
    """

    sigma: float = _setting(1.0, "the Gaussian's standard deviation in pixels (0: no smoothing)")
    threshold: Optional[float] = _setting(None, "foreground above this value (default: Otsu's "
                                                "threshold of the smoothed image)")
    nbins: int = _setting(256, "bins of Otsu's histogram for floating-point images")
    opening: int = _setting(1, "iterations of the binary opening (0: none)")
    fill_holes: bool = _setting(True, "fill the holes of the foreground")
    min_size: int = _setting(64, "objects of fewer pixels are dropped")
    connectivity: int = _setting(1, "neighbours: 1 those across a face, up to the rank for the "
                                    "whole box")
    min_distance: int = _setting(5, "least distance between two peaks of the distance")
    exclude_border: bool = _setting(False, "no peaks within min_distance of the image's border")
    compactness: float = _setting(0.0, "compact watershed when above 0")
    watershed_line: bool = _setting(False, "leave a line of 0 between the objects")
    properties: tuple = _setting(("label", "area", "centroid", "bbox", "intensity_mean"),
                                 "the table's columns, as regionprops_table names them")

    def __post_init__(self):
        if not (isinstance(self.sigma, (int, float)) and math.isfinite(self.sigma)
                and self.sigma >= 0):
            raise ValueError(f"sigma must be a finite number at least 0, not {self.sigma!r}")
        if self.threshold is not None and not (isinstance(self.threshold, (int, float))
                                               and math.isfinite(self.threshold)):
            raise ValueError(f"threshold must be a finite number or None, not {self.threshold!r}")
        for name, least in (("nbins", 1), ("opening", 0), ("min_size", 0), ("connectivity", 1),
                            ("min_distance", 1)):
            value = getattr(self, name)
            if isinstance(value, bool) or not isinstance(value, int) or value < least:
                raise ValueError(f"{name} must be an integer at least {least}, not {value!r}")
        if not (isinstance(self.compactness, (int, float)) and math.isfinite(self.compactness)
                and self.compactness >= 0):
            raise ValueError(f"compactness must be a finite number at least 0, not "
                             f"{self.compactness!r}")
        if (isinstance(self.properties, str) or not self.properties
                or not all(isinstance(name, str) for name in self.properties)):
            raise ValueError(f"properties must be a non-empty sequence of names, not "
                             f"{self.properties!r}")
        object.__setattr__(self, "properties", tuple(self.properties))

    def check_image(self, image):
        """Refuses an image the steps cannot take (ValueError).

        >>> SegmentationSettings(connectivity=3).check_image(np.zeros((4, 4)))
        Traceback (most recent call last):
        ValueError: connectivity must be 1 to 2 for a 2-D image, not 3
        """
        if image.ndim not in (2, 3):
            raise ValueError(f"the image must be 2-D or 3-D, not {image.ndim}-D")
        if image.dtype.kind not in "biuf":
            raise ValueError(f"the image must be of bool, integer or real values, not {image.dtype}")
        if self.connectivity > image.ndim:
            raise ValueError(f"connectivity must be 1 to {image.ndim} for a {image.ndim}-D image, "
                             f"not {self.connectivity}")


def setting_help(name):
    """The help text of a setting, for the tool's options."""
    return next(f.metadata["help"] for f in dataclasses.fields(SegmentationSettings)
                if f.name == name)


@dataclass
class Segmentation:
    """What segment returns: the labels (int32), the table's columns, the
    threshold used, and each step's seconds in the order they ran.

    >>> found = segment(np.eye(9) > 0, SegmentationSettings(sigma=0, opening=0, min_size=1))
    >>> list(found.timings)[:3], int(found.labels.max())
    (['smooth', 'threshold', 'fill holes'], 9)
    """

    labels: np.ndarray
    table: dict
    threshold: float
    timings: dict


#: The steps in order, as their timings are named.
STEPS = ("smooth", "threshold", "open", "fill holes", "label and remove small", "distance",
         "peaks", "markers", "watershed", "measure")


def steps_run(settings):
    """The steps segment runs under ``settings``, in order.

    >>> steps_run(SegmentationSettings(opening=0))[:3]
    ['smooth', 'threshold', 'fill holes']
    """
    skipped = {"open": not settings.opening, "fill holes": not settings.fill_holes}
    return [step for step in STEPS if not skipped.get(step, False)]


class StepTimer:
    """Runs the steps, each timed into timings by name and told to
    progress (when given) once done."""

    def __init__(self, progress=None):
        self.timings, self.progress = {}, progress

    def __call__(self, name, work):
        start = time.perf_counter()
        result = work()
        self.timings[name] = time.perf_counter() - start
        if self.progress is not None:
            self.progress(name)
        return result


class Toolkit:
    """The functions the steps call, by scipy's and scikit-image's names;
    ours on ``threads`` threads by default."""

    def __init__(self, threads=1):
        from .. import feature, filters, measure, morphology, ndimage
        from ._watershed import watershed

        def on(function):
            return lambda *args, **kwargs: function(*args, **kwargs, threads=threads)

        self.gaussian_filter = on(ndimage.gaussian_filter)
        self.threshold_otsu = on(filters.threshold_otsu)
        self.binary_opening = on(ndimage.binary_opening)
        self.binary_fill_holes = on(ndimage.binary_fill_holes)
        self.label = on(ndimage.label)
        self.remove_small_objects = on(morphology.remove_small_objects)
        self.distance_transform_edt = on(ndimage.distance_transform_edt)
        self.peak_local_max = on(feature.peak_local_max)
        self.watershed = on(watershed)
        self.regionprops_table = on(measure.regionprops_table)
        self.generate_binary_structure = ndimage.generate_binary_structure


def peak_markers(shape, peaks):
    """A marker image numbering the peaks 1, 2, ... in raster order, each
    peak its own marker (labelling the peaks' mask would join the peaks of
    two objects that touch).

    >>> peak_markers((2, 3), np.array([[1, 2], [0, 1]]))
    array([[0, 1, 0],
           [0, 0, 2]], dtype=int32)
    """
    markers = np.zeros(shape, np.int32)
    positions = np.sort(np.ravel_multi_index(tuple(np.asarray(peaks).T), shape)) if len(peaks) \
        else np.empty(0, np.intp)
    markers.flat[positions] = np.arange(1, positions.size + 1, dtype=np.int32)
    return markers


def segment(image, settings=None, *, threads=1, toolkit=None, progress=None):
    """The objects of ``image`` (2-D or 3-D) segmented under ``settings``
    (SegmentationSettings(); default values when None), as a Segmentation.
    threads: threads for each step's pixel work (0: every core); the result
    does not depend on it. toolkit: the functions the steps call (default
    ours); progress: called with each step's name once it is done.

    >>> image = np.zeros((20, 40)); image[4:16, 4:16] = image[4:16, 22:34] = 1
    >>> found = segment(image, SegmentationSettings(sigma=0, min_size=4))
    >>> int(found.labels.max()), found.table["area"].tolist()
    (2, [140, 140])
    """
    settings = SegmentationSettings() if settings is None else settings
    from ..ndimage._support import check_threads

    check_threads(threads)
    image = np.asarray(image)
    settings.check_image(image)
    tools = Toolkit(threads) if toolkit is None else toolkit
    step = StepTimer(progress)
    state = {}

    structure = tools.generate_binary_structure(image.ndim, settings.connectivity)
    smoothed = step("smooth", lambda: tools.gaussian_filter(image, settings.sigma,
                                                            output=np.float32))
    state["threshold"] = step("threshold", lambda: (
        tools.threshold_otsu(smoothed, settings.nbins) if settings.threshold is None
        else settings.threshold))
    mask = smoothed > state["threshold"]
    if settings.opening:
        mask = step("open", lambda: tools.binary_opening(mask, structure,
                                                         iterations=settings.opening))
    if settings.fill_holes:
        mask = step("fill holes", lambda: tools.binary_fill_holes(mask))

    def objects_of(mask):
        labelled = tools.label(mask, structure)[0]
        return tools.remove_small_objects(labelled, settings.min_size) if settings.min_size \
            else labelled

    objects = step("label and remove small", lambda: objects_of(mask))
    distance = step("distance", lambda: tools.distance_transform_edt(objects))
    peaks = step("peaks", lambda: tools.peak_local_max(
        distance, min_distance=settings.min_distance, labels=objects,
        exclude_border=settings.exclude_border))
    markers = step("markers", lambda: peak_markers(image.shape, peaks))
    labels = step("watershed", lambda: tools.watershed(
        -distance, markers, connectivity=settings.connectivity, mask=objects > 0,
        compactness=settings.compactness, watershed_line=settings.watershed_line))
    table = step("measure", lambda: tools.regionprops_table(
        labels, image, properties=settings.properties))
    return Segmentation(np.asarray(labels, np.int32), table, state["threshold"], step.timings)


