"""Chunked forms of zvneighborhood.feature for dask arrays."""

import dask
import numpy as np

from .. import _core
from .._visiting_order import native_contiguous
from ..ndimage import binary_opening, find_objects, maximum_filter
from ..ndimage._support import check_threads
from ._overlap import as_dask, map_with_overlap

#: What the chunks' pass marks each pixel: a peak candidate (the maximum
#: of its label over the footprint, above the threshold), the maximum but
#: not above the threshold, or neither.
_CANDIDATE, _MAXIMUM_ONLY, _NEITHER = 1, 2, 0


def peak_local_max(image, min_distance=1, threshold_abs=None, threshold_rel=None,
                   exclude_border=True, num_peaks=np.inf, footprint=None, labels=None,
                   num_peaks_per_label=np.inf, p_norm=np.inf, *, threads=1):
    """zvneighborhood.feature.peak_local_max over dask arrays, with labels:
    the same peaks. Each chunk, grown by the footprint's reach, marks the
    pixels equal to their label's maximum over the footprint; the marked
    pixels (a list far shorter than the image) are then thinned label by
    label in the whole-array function's order, on the caller's process.
    exclude_border must be False or 0 (a label's box then depends on pixels
    far away) and labels are required. Computes."""
    check_threads(threads)
    if labels is None:
        raise NotImplementedError("the chunked peak_local_max takes labels")
    if exclude_border not in (False, 0):
        raise NotImplementedError("the chunked peak_local_max takes exclude_border=False")
    image = as_dask(image)
    labels = as_dask(labels).astype(int, casting="safe").rechunk(image.chunks)
    if labels.shape != image.shape:
        raise ValueError("image and labels must have the same shape")
    footprint = (np.ones((2 * min_distance + 1,) * image.ndim, bool) if footprint is None
                 else np.asarray(footprint, bool))
    least, greatest = dask.compute(image.min(), image.max())
    threshold = least if threshold_abs is None else threshold_abs
    if threshold_rel is not None:
        threshold = max(threshold, threshold_rel * greatest)
    background = (np.finfo if image.dtype.kind == "f" else np.iinfo)(image.dtype).min
    marks = map_with_overlap(
        lambda block, label_block: _marked(block, label_block, footprint, threshold, background,
                                           threads),
        [image, labels], [extent // 2 for extent in footprint.shape], ["constant"] * image.ndim,
        np.uint8)
    # The overlap may have merged chunks thinner than the footprint's reach.
    image, labels = image.rechunk(marks.chunks), labels.rechunk(marks.chunks)
    starts = [np.cumsum((0,) + chunks[:-1]) for chunks in marks.chunks]
    found = dask.compute([
        dask.delayed(_chunk_candidates)(
            mark, value, label, [int(starts[axis][k]) for axis, k in enumerate(place)])
        for place, mark, value, label in zip(np.ndindex(*marks.numblocks),
                                             marks.to_delayed().ravel(),
                                             image.to_delayed().ravel(),
                                             labels.to_delayed().ravel())])[0]
    coordinates, values, owners = (np.concatenate([part[k] for part in found]) for k in range(3))
    present = np.unique(np.concatenate([part[3] for part in found]))
    not_all_maxima = np.unique(np.concatenate([part[4] for part in found]))
    if footprint.size > 1:
        # A label whose every pixel is its own maximum keeps its rim instead.
        flat = np.setdiff1d(present[present > 0], not_all_maxima)
        if flat.size:
            coordinates, values, owners = _rims(image, labels, flat, threshold, coordinates,
                                                values, owners)
    order = np.lexsort((np.ravel_multi_index(tuple(coordinates.T), image.shape), owners))
    coordinates, values, owners = coordinates[order], values[order], owners[order]
    splits = np.flatnonzero(np.diff(owners)) + 1
    kept = [_highest_spaced(c, v, num_peaks_per_label, min_distance, p_norm)
            for c, v in zip(np.split(coordinates, splits), np.split(values, splits)) if len(c)]
    if not kept:
        # The whole-array function's shape for no labels, and for no peaks.
        return np.empty((0, 2 if present.max(initial=0) == 0 else image.ndim), dtype=int)
    peaks = np.vstack([c for c, _ in kept])
    if len(peaks) > num_peaks:
        values = np.concatenate([v for _, v in kept])
        raster = np.argsort(np.ravel_multi_index(tuple(peaks.T), image.shape))
        peaks = _highest_spaced(peaks[raster], values[raster], num_peaks, min_distance, p_norm)[0]
    return peaks


def _marked(block, labels, footprint, threshold, background, threads):
    """Each pixel's mark in block: its label's maximum over the footprint,
    computed over the label's box, as the whole-array function does."""
    marks = np.zeros(block.shape, np.uint8)
    for index, box in enumerate(find_objects(labels) if labels.size and labels.max() > 0 else []):
        if box is None:
            continue
        inside = labels[box] == index + 1
        piece = block[box].copy()
        piece[~inside] = background
        if footprint.size == 1 or piece.size == 1:
            maxima = inside
        else:
            maxima = inside & (piece == maximum_filter(piece, footprint=footprint,
                                                       mode="constant", threads=threads))
        marks[box][maxima] = np.where(piece[maxima] > threshold, _CANDIDATE, _MAXIMUM_ONLY)
    return marks


def _chunk_candidates(marks, values, labels, offset):
    """A chunk's candidates (coordinates in the image, values, labels), its
    labels, and the labels with a pixel that is not its maximum."""
    places = np.flatnonzero(marks == _CANDIDATE)
    coordinates = np.transpose(np.unravel_index(places, marks.shape)) + np.array(offset, int)
    flat_labels = labels.reshape(-1)
    return (coordinates.reshape(-1, marks.ndim), values.reshape(-1)[places], flat_labels[places],
            _core.distinct_values(native_contiguous(flat_labels)),
            np.unique(flat_labels[(marks.reshape(-1) == _NEITHER) & (flat_labels > 0)]))


def _rims(image, labels, flat, threshold, coordinates, values, owners):
    """The candidates with those of the labels in flat (every pixel its
    maximum) replaced by their rim above the threshold, from each label's box."""
    keep = ~np.isin(owners, flat)
    parts = [(coordinates[keep], values[keep], owners[keep])]
    boxes = _boxes_of(labels, flat)
    for label, box in zip(flat, boxes):
        piece, inside = dask.compute(image[box], labels[box] == label)
        rim = (inside ^ binary_opening(inside)) & (piece > threshold)
        local = np.transpose(np.nonzero(rim))
        parts.append((local + np.array([part.start for part in box]), piece[rim],
                      np.full(len(local), label)))
    return tuple(np.concatenate([part[k] for part in parts]) for k in range(3))


def _boxes_of(labels, listed):
    """The boxes (tuples of slices) of the listed labels of a dask array."""
    from .ndimage import find_objects as chunked_find_objects

    boxes = chunked_find_objects(labels, int(listed.max())).compute()
    return [boxes[label - 1] for label in listed]


def _highest_spaced(coordinates, values, count, min_distance, p_norm):
    """The candidates (in raster order) highest first, thinned as the
    whole-array function thins them; their values alike."""
    order = np.argsort(-values)
    coordinates, values = coordinates[order], values[order]
    max_out = int(count) if np.isfinite(count) else None
    rows = (_core.thin_peaks(coordinates, float(min_distance), float(p_norm), max_out)
            if len(coordinates) else np.zeros(0, int))
    rows = rows[:count] if np.isfinite(count) else rows
    return coordinates[rows], values[rows]
