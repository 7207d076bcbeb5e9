"""The watershed, as scikit-image 0.19's watershed has it: the same markers,
neighbour order and flooding order, so the same labels, ties included."""

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous, visiting_offsets
from ..morphology import local_minima
from ..ndimage import generate_binary_structure, label
from ..ndimage._support import IMAGE_DTYPES, check_threads


def _regular_seeds(shape, count):
    """Markers 1, 2, ... on a regular grid of about count points, as
    scikit-image's regular_seeds places them."""
    shape_array = np.asanyarray(shape)
    ndim = len(shape_array)
    unsort = np.argsort(np.argsort(shape_array))
    sorted_dims = np.sort(shape_array)
    space = float(np.prod(shape_array))
    seeds = np.zeros(shape, dtype=int)
    if space <= count:
        grid = (slice(None),) * ndim
    else:
        steps = np.full(ndim, (space / count) ** (1.0 / ndim), dtype="float64")
        if (sorted_dims < steps).any():
            for dim in range(ndim):
                steps[dim] = sorted_dims[dim]
                space = float(np.prod(sorted_dims[dim + 1:]))
                steps[dim + 1:] = (space / count) ** (1.0 / (ndim - dim - 1))
                if (sorted_dims >= steps).all():
                    break
        starts = (steps // 2).astype(int)
        steps = np.round(steps).astype(int)
        slices = [slice(start, None, step) for start, step in zip(starts, steps)]
        grid = tuple(slices[i] for i in unsort)
    seeds[grid] = 1 + np.reshape(np.arange(seeds[grid].size), seeds[grid].shape)
    return seeds


def _markers_and_mask(image, markers, mask, connectivity):
    """The markers as int32 (the library drops those outside the mask) and
    the mask as bool."""
    if mask is None:
        mask = np.ones(image.shape, bool)
    else:
        mask = np.asanyarray(mask, dtype=bool)
        if mask.shape != image.shape:
            raise ValueError(f"`mask` (shape {mask.shape}) must have same shape as `image` "
                             f"(shape {image.shape})")
    if markers is None:
        minima = local_minima(image, connectivity=connectivity) * mask
        structure = generate_binary_structure(minima.ndim, connectivity)
        markers = label(minima, structure=structure)[0]
    elif not isinstance(markers, (np.ndarray, list, tuple)):
        pixels = np.sum(mask)
        markers = _regular_seeds(image.shape, int(markers / (pixels / image.size))) * mask
    else:
        markers = np.asanyarray(markers)
        if markers.shape != mask.shape:
            markers = markers * mask  # broadcasts, or fails, as scikit-image's product
        if markers.shape != image.shape:
            raise ValueError(f"`markers` (shape {markers.shape}) must have same shape as "
                             f"`image` (shape {image.shape})")
    return markers.astype(np.int32), mask


def _footprint_and_center(ndim, connectivity, offset):
    if connectivity is None:
        connectivity = 1
    if np.isscalar(connectivity):
        footprint = generate_binary_structure(ndim, connectivity)
    else:
        footprint = np.array(connectivity, bool)
        if footprint.ndim != ndim:
            raise ValueError("Connectivity dimension must be same as image")
    if offset is None:
        if any(x % 2 == 0 for x in footprint.shape):
            raise ValueError("Connectivity array must have an unambiguous center")
        offset = np.array(footprint.shape) // 2
    return footprint, offset


MARKER_TIES = ("scikit-image", "raster")


def watershed(image, markers=None, connectivity=1, offset=None, mask=None, compactness=0,
              watershed_line=False, *, marker_ties="scikit-image", threads=1):
    """Labels image's basins flooded from markers (an array of labels, 0 for
    none; a count of markers on a regular grid; or None, the local minima),
    pixels leaving the queue by value then age, neighbours under
    connectivity (an int or a footprint, centred at offset), inside mask;
    compactness above 0 adds that times the distance from the marker;
    watershed_line leaves 0 between basins. int32 labels.

    marker_ties is ours: markers of one value leave the queue in
    scikit-image's order ("scikit-image", the order of its binary heap,
    reproduced step by step, so the labels are scikit-image's) or in raster
    order ("raster": a strict order throughout, so that 8- and 16-bit images
    flood through a bucket queue in linear time; labels may then differ
    from scikit-image's on plateaus between markers of one value).

    threads (ours; 0: every core) floods apart, at once, the parts of the
    image that no flood crosses: the components of the mask's unmarked
    pixels, which the markers separate (with watershed_line, of the mask);
    where a tie between markers may change a label, the heap's part of the
    flood runs on one thread. The labels are the same on any number of
    threads.

    >>> watershed(np.array([0, 1, 2, 1, 0]), np.array([1, 0, 0, 0, 2]))
    array([1, 1, 1, 2, 2], dtype=int32)
    """
    if marker_ties not in MARKER_TIES:
        raise ValueError(f"marker_ties must be one of {MARKER_TIES}, not {marker_ties!r}")
    threads = check_threads(threads)
    markers, mask = _markers_and_mask(image, markers, mask, connectivity)
    # scikit-image floods float64; the library compares every type as that.
    image = image.astype(np.float64) if image.dtype not in IMAGE_DTYPES else np.asarray(image)
    footprint, center = _footprint_and_center(image.ndim, connectivity, offset)
    if image.ndim == 0 or image.size == 0:
        return (markers * mask).astype(np.int32)
    labels = np.ascontiguousarray(markers, dtype=np.int32)
    inside = None if mask.all() else np.ascontiguousarray(mask, dtype=np.uint8)
    source = native_contiguous(image)
    # As scikit-image: only a compactness above 0 (not NaN) makes it compact.
    compact = float(compactness) if compactness > 0 else 0.0
    _core.watershed(source, labels, visiting_offsets(footprint, center), inside, compact,
                    bool(watershed_line), marker_ties == "raster", threads)
    return labels
