"""The segmentation pipeline (zvneighborhood.segmentation.segment) over a
dask array, step by step on the chunks: smoothing and the opening by
overlapping chunks, Otsu's threshold by a tree of chunk histograms, holes
and labels by the chunked labelling, small objects by a tree of counts, the
distance by one pass per axis, the peaks by overlapping chunks and a
thinning of the short list of candidates, and the table by the chunked
measurements. The watershed floods the assembled volume (see the README):
only its inputs and labels have to fit in the caller's process, not every
step's intermediates. The labels and table are the in-memory pipeline's."""

import dask
import dask.array as da
import numpy as np

from ..measure._regionprops import ALIASES
from ..ndimage import generate_binary_structure
from ..ndimage._regions import paint
from ..ndimage._support import check_threads
from ..segmentation._pipeline import Segmentation, SegmentationSettings, StepTimer, peak_markers
from ..segmentation._watershed import watershed
from . import feature, filters, ndimage
from ._overlap import as_dask

#: The table's properties built on chunks: the measurements' first pass
#: gives counts, sums, extremes and boxes.
TABLE_PROPERTIES = ("label", "area", "centroid", "bbox", "intensity_mean", "intensity_min",
                    "intensity_max")


def segment(image, settings=None, *, threads=1, progress=None):
    """segmentation.segment over the dask array ``image``: a Segmentation
    whose labels are a dask array chunked as image, equal to the in-memory
    pipeline's labels, and the same table (floating-point columns within
    the rounding of sums added chunk by chunk). threads: each task's
    threads. The table's properties must be among TABLE_PROPERTIES and
    exclude_border False (NotImplementedError)."""
    settings = SegmentationSettings() if settings is None else settings
    check_threads(threads)
    image = as_dask(image)
    settings.check_image(image)
    check_settings(settings)
    step = StepTimer(progress)

    structure = generate_binary_structure(image.ndim, settings.connectivity)
    smoothed = step("smooth", lambda: _held(ndimage.gaussian_filter(
        image, settings.sigma, output=np.float32, threads=threads))[0])
    threshold = step("threshold", lambda: (
        filters.threshold_otsu(smoothed, settings.nbins, threads=threads)
        if settings.threshold is None else settings.threshold))
    mask = smoothed > threshold
    if settings.opening:
        mask = step("open", lambda: _held(ndimage.binary_opening(
            mask, structure, iterations=settings.opening, threads=threads))[0])
    del smoothed
    if settings.fill_holes:
        mask = step("fill holes", lambda: _held(ndimage.binary_fill_holes(mask))[0])
    objects = step("label and remove small", lambda: _objects(mask, structure, settings))
    del mask
    # Back in the image's chunks: the transform's last pass leaves its
    # result whole along every axis, which the peaks would then take whole.
    distance = step("distance", lambda: _held(ndimage.distance_transform_edt(
        objects, threads=threads).rechunk(objects.chunks))[0])
    peaks = step("peaks", lambda: feature.peak_local_max(
        distance, min_distance=settings.min_distance, labels=objects, exclude_border=False,
        threads=threads))
    markers = step("markers", lambda: peak_markers(image.shape, peaks))
    labels = step("watershed", lambda: watershed(
        (-distance).compute(), markers, connectivity=settings.connectivity,
        mask=(objects > 0).compute(), compactness=settings.compactness,
        watershed_line=settings.watershed_line))
    del distance, objects
    labels = da.from_array(np.asarray(labels, np.int32), chunks=image.chunks)
    table = step("measure", lambda: _table(labels, image, int(markers.max(initial=0)),
                                           settings.properties))
    return Segmentation(labels, table, threshold, step.timings)


def _held(*arrays):
    """arrays computed and kept on the workers (a step's result that later
    steps read more than once), once they are there: on a cluster persist
    only starts the work, and each step's time would go to the next."""
    held = dask.persist(*arrays)
    try:
        from distributed import futures_of, wait
    except ImportError:
        return held
    futures = futures_of(held)
    if futures:
        wait(futures)
    return held


def check_settings(settings):
    """Refuses the settings the chunked steps do not build (NotImplementedError)."""
    unbuilt = [name for name in settings.properties
               if ALIASES.get(name, name) not in TABLE_PROPERTIES]
    if unbuilt:
        raise NotImplementedError(f"the chunked table does not build {', '.join(unbuilt)}; it "
                                  f"builds {', '.join(TABLE_PROPERTIES)}")
    if settings.exclude_border:
        raise NotImplementedError("the chunked pipeline takes peaks up to the border only "
                                  "(exclude_border False)")


def _objects(mask, structure, settings):
    """The components of mask under structure, those under min_size pixels
    cleared (numbers kept, as remove_small_objects keeps them)."""
    labelled, count = ndimage.label(mask, structure, output=np.int32)
    labelled, count = _held(labelled, count)
    count = int(count.compute())
    if not settings.min_size or count == 0:
        return labelled
    listed = np.arange(1, count + 1, dtype=np.int32)
    areas = ndimage.sum_labels(da.ones(labelled.shape, np.int64, chunks=labelled.chunks),
                               labelled, listed).compute()
    small = listed[areas < settings.min_size]
    if not small.size:
        return labelled
    return _held(labelled.map_blocks(_cleared, small, dtype=np.int32))[0]


def _cleared(block, small):
    return paint(block, small, np.zeros(small.size, block.dtype), block.copy())


def _table(labels, image, count, properties):
    """regionprops_table's columns for labels 1 to count of the dask labels,
    from the chunked measurements."""
    listed = np.arange(1, count + 1, dtype=np.int32)
    ones = da.ones(labels.shape, np.int64, chunks=labels.chunks)
    measured = {"area": ndimage.sum_labels(ones, labels, listed),
                "centroid": ndimage.center_of_mass(ones, labels, listed),
                "bbox": ndimage.find_objects(labels, count),
                "intensity_mean": ndimage.mean(image, labels, listed),
                "intensity_min": ndimage.minimum(image, labels, listed),
                "intensity_max": ndimage.maximum(image, labels, listed)}
    wanted = {ALIASES.get(name, name) for name in properties} - {"label"}
    found = dict(zip(wanted, dask.compute(*[measured[name] for name in wanted])))
    present = np.asarray(found["area"] if "area" in found else
                         ndimage.sum_labels(ones, labels, listed).compute()) > 0
    table = {}
    for name in properties:
        canonical = ALIASES.get(name, name)
        if canonical == "label":
            table[name] = listed[present].astype(np.int64)
        elif canonical == "area":
            table[name] = np.asarray(found[canonical], np.int64)[present]
        elif canonical == "centroid":
            centres = np.asarray(found[canonical], np.float64).reshape(count, labels.ndim)[present]
            table.update({f"{name}-{axis}": centres[:, axis] for axis in range(labels.ndim)})
        elif canonical == "bbox":
            boxes = [box for box, here in zip(found[canonical], present) if here]
            columns = [[part.start for part in box] + [part.stop for part in box] for box in boxes]
            columns = np.array(columns, np.int64).reshape(len(boxes), 2 * labels.ndim)
            table.update({f"{name}-{k}": columns[:, k] for k in range(2 * labels.ndim)})
        else:
            table[name] = np.asarray(found[canonical], np.float64)[present]
    return table
