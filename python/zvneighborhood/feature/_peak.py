"""Peak finding, as scikit-image 0.19's peak_local_max has it: the same
peaks in the same order."""

import warnings

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous
from ..ndimage import maximum_filter
from ..ndimage._support import check_threads
from ._spacing import thin_peaks


def _strongest(coordinates, intensities, num_peaks, min_distance, p_norm):
    """The rows of coordinates (peaks in C order) highest first, thinned."""
    # Negated as scikit-image negates them (unsigned values wrap), sorted by
    # numpy's default sort: the order of equal peaks is that sort's.
    coordinates = coordinates[np.argsort(-intensities)]
    max_out = int(num_peaks) if np.isfinite(num_peaks) else None
    coordinates = thin_peaks(coordinates, min_distance, p_norm, max_out)
    if len(coordinates) > num_peaks:
        coordinates = coordinates[:num_peaks]
    return coordinates


def _coordinates(indices, shape):
    """The (peaks, ndim) coordinates of C-order indices."""
    if len(indices) == 0:
        return np.empty((0, len(shape)), np.intp)
    return np.stack(np.unravel_index(indices, shape), axis=-1)


def _floor(threshold, dtype):
    """The library's floor for the threshold and whether it is strict: a
    value above the threshold is at least it as doubles (rounding keeps
    order), and above it where the type's values are doubles exactly (all
    but 64-bit integers); numpy's comparison runs exactly on the rest."""
    return float(threshold), not (dtype.kind in "iu" and dtype.itemsize == 8)


def _window_offsets(footprint):
    """The footprint's offsets from its centre, as scipy centres it."""
    return np.ascontiguousarray(np.argwhere(footprint) - np.asarray(footprint.shape) // 2,
                                dtype=np.int64)


def _image_candidates(given, image, footprint, threshold, border_width, threads):
    """The C-order indices of the peaks of the whole image above threshold.
    given is the caller's image, image its contiguous data."""
    if np.ndim(given) == 0:
        # scikit-image's indexing of a 0-d image by its one peak.
        raise IndexError("too many indices for array: array is 0-dimensional, but 1 were "
                         "indexed")
    if footprint.size == 1 or image.size == 1:
        mask = _exclude_border(given > threshold, border_width)
        return np.flatnonzero(mask)
    hidden = np.ma.getmask(given)
    image_max = maximum_filter(image, footprint=footprint, mode="constant", threads=threads)
    indices = _core.peak_candidates(image, image_max, np.empty((0, image.ndim), np.int64),
                                    list(border_width), *_floor(threshold, image.dtype), threads)
    if hidden is not np.ma.nomask and len(indices):
        # scikit-image compares a masked array as one: its masked pixels are
        # never peaks, and the others alone decide whether it is flat.
        if np.all((image == image_max)[~hidden]):
            return indices[:0]
        indices = indices[~hidden.ravel()[indices]]
    return indices[image.ravel()[indices] > threshold]


def _searchable_box(image, footprint):
    """Whether the block search takes the whole image's peaks: a window
    that is a whole box over an unmasked image of more than one pixel, of a
    type the search takes; other windows and types go to the maximum
    filter, which raises scipy's errors for what it cannot take."""
    if np.ma.getmask(image) is not np.ma.nomask or np.ndim(image) == 0 or np.size(image) < 2:
        return False
    dtype = np.asarray(image).dtype
    numeric = dtype.kind in "biu" or dtype in (np.float32, np.float64)
    return (numeric and footprint.size > 1 and footprint.dtype.kind in "biuf"
            and footprint.ndim == np.ndim(image) and bool(footprint.all()))


def _box_candidates(image, footprint, threshold_abs, threshold_rel, border_width, threads):
    """The C-order indices of the peaks above the threshold by the block
    search, None where it cannot decide; the threshold's minimum and maximum
    are those of pixels the search's first pass finds."""
    chosen = []

    def floor_rule(lowest, highest):
        values = image.ravel()
        chosen.append(_threshold(image, threshold_abs, threshold_rel, values[lowest],
                                 values[highest]))
        return _floor(chosen[0], image.dtype)

    indices = _core.box_peak_candidates(image, list(footprint.shape), list(border_width),
                                        floor_rule, threads)
    if indices is None:
        return None
    return indices[image.ravel()[indices] > chosen[0]]


def _exclude_border(label, border_width):
    for axis, width in enumerate(border_width):
        if width == 0:
            continue
        label[(slice(None),) * axis + (slice(None, width),)] = 0
        label[(slice(None),) * axis + (slice(-width, None),)] = 0
    return label


def _threshold(image, threshold_abs, threshold_rel, lowest=None, highest=None):
    """scikit-image's threshold; lowest and highest, where given, are the
    image's minimum and maximum."""
    if threshold_abs is not None:
        threshold = threshold_abs
    else:
        threshold = image.min() if lowest is None else lowest
    if threshold_rel is not None:
        threshold = max(threshold, threshold_rel * (image.max() if highest is None else highest))
    return threshold


def _border_width(image, min_distance, exclude_border):
    if isinstance(exclude_border, bool):
        return (min_distance if exclude_border else 0,) * image.ndim
    if isinstance(exclude_border, int):
        if exclude_border < 0:
            raise ValueError("`exclude_border` cannot be a negative value")
        return (exclude_border,) * image.ndim
    if isinstance(exclude_border, tuple):
        if len(exclude_border) != image.ndim:
            raise ValueError("`exclude_border` should have the same length as the "
                             "dimensionality of the image.")
        for exclude in exclude_border:
            if not isinstance(exclude, int):
                raise ValueError("`exclude_border`, when expressed as a tuple, must only "
                                 "contain ints.")
            if exclude < 0:
                raise ValueError("`exclude_border` can not be a negative value")
        return exclude_border
    raise TypeError("`exclude_border` must be bool, int, or tuple with the same length as the "
                    "dimensionality of the image.")


_UNSET = object()


def peak_local_max(image, min_distance=1, threshold_abs=None, threshold_rel=None,
                   exclude_border=True, indices=_UNSET, num_peaks=np.inf, footprint=None,
                   labels=None, num_peaks_per_label=np.inf, p_norm=np.inf, *, threads=1):
    """Coordinates (one row per peak, highest first) of the pixels equal to
    the maximum over footprint (by default a box of 2 * min_distance + 1)
    above the threshold, at least min_distance apart under the p_norm, away
    from the border by exclude_border, per label of labels when given;
    indices False (deprecated in scikit-image 0.19, and so here) gives a
    bool image of the peaks instead. threads (ours) runs the search on that
    many threads (0: every core); the peaks do not depend on it.

    >>> peak_local_max(np.array([[0, 0, 0, 0], [0, 3, 0, 0], [0, 0, 0, 4]]), exclude_border=False)
    array([[2, 3],
           [1, 1]])
    """
    check_threads(threads)
    if indices is not _UNSET:
        warnings.warn("indices argument is deprecated and will be removed in version 0.20. To "
                      "avoid this warning, please do not use the indices argument. Please see "
                      "peak_local_max documentation for more details.", FutureWarning,
                      stacklevel=2)
    coordinates = _peaks(image, min_distance, threshold_abs, threshold_rel, exclude_border,
                         num_peaks, footprint, labels, num_peaks_per_label, p_norm, threads)
    if indices is _UNSET or indices:
        return coordinates
    out = np.zeros_like(image, dtype=bool)
    out[tuple(coordinates.T)] = True
    return out


def _peaks(image, min_distance, threshold_abs, threshold_rel, exclude_border, num_peaks,
           footprint, labels, num_peaks_per_label, p_norm, threads):
    if (footprint is None or footprint.size == 1) and min_distance < 1:
        warnings.warn("When min_distance < 1, peak_local_max acts as finding "
                      "image > max(threshold_abs, threshold_rel * max(image)).",
                      RuntimeWarning, stacklevel=3)
    border_width = _border_width(image, min_distance, exclude_border)
    # The peak mask's memory first: an image past memory fails here.
    np.empty(np.shape(image), bool)
    if footprint is None:
        footprint = np.ones((2 * min_distance + 1,) * image.ndim, dtype=bool)
    else:
        footprint = np.asarray(footprint)
    # The block search takes the threshold's extremes in its first pass.
    searched = labels is None and _searchable_box(image, footprint)
    threshold = None if searched else _threshold(image, threshold_abs, threshold_rel)
    # (ascontiguousarray makes a 0-d image 1-d)
    given, image = image, native_contiguous(np.asarray(image))
    if labels is None:
        indices = None
        if searched:
            indices = _box_candidates(image, footprint, threshold_abs, threshold_rel,
                                      border_width, threads)
        if indices is None:
            if threshold is None:
                threshold = _threshold(given, threshold_abs, threshold_rel)
            indices = _image_candidates(given, image, footprint, threshold, border_width,
                                        threads)
        return _strongest(_coordinates(indices, image.shape), image.ravel()[indices], num_peaks,
                          min_distance, p_norm)
    return _label_peaks(image, footprint, threshold, border_width, labels, num_peaks,
                        num_peaks_per_label, min_distance, p_norm, threads)


def _label_peaks(image, footprint, threshold, border_width, labels, num_peaks,
                 num_peaks_per_label, min_distance, p_norm, threads):
    labels = np.asarray(labels)
    # scikit-image's TypeError for labels that int does not hold, without
    # its copy of them.
    labels[(slice(0, 0),) * labels.ndim].astype(int, casting="safe")
    # Its error for a type without a lowest value (bool).
    (np.finfo if np.issubdtype(image.dtype, np.floating) else np.iinfo)(image.dtype)
    if labels.shape != image.shape:
        raise ValueError("labels must have the shape of the image")
    if footprint.size != 1 and footprint.ndim != image.ndim:
        raise RuntimeError("footprint array has incorrect shape.")
    if footprint.size != 1 and not footprint.any():
        raise ValueError("All-zero footprint is not supported.")
    indices, labelled = _core.label_peak_candidates(
        image, native_contiguous(labels), _window_offsets(footprint), list(border_width),
        footprint.size == 1, *_floor(threshold, image.dtype), threads)
    intensities = image.ravel()[indices]
    above = intensities > threshold
    indices, intensities = indices[above], intensities[above]
    # Label by label in the labels' order, each label's peaks in C order.
    objects = labels.ravel()[indices]
    order = np.argsort(objects, kind="stable")
    indices, intensities, objects = indices[order], intensities[order], objects[order]
    coordinates = _coordinates(indices, image.shape)
    if len(indices) == 0:
        return np.empty((0, 2) if not labelled else (0, image.ndim), dtype=int)
    cuts = np.flatnonzero(objects[1:] != objects[:-1]) + 1
    starts, ends = np.r_[0, cuts], np.r_[cuts, len(indices)]
    # A label of one candidate keeps it (when it may keep any): only the
    # others are sorted and thinned, one by one.
    several = ends - starts > 1 if num_peaks_per_label >= 1 else ends > starts
    pieces, previous = [], 0
    for a, b in zip(starts[several], ends[several]):
        pieces.append(coordinates[previous:a])
        pieces.append(_strongest(coordinates[a:b], intensities[a:b], num_peaks_per_label,
                                 min_distance, p_norm))
        previous = b
    pieces.append(coordinates[previous:])
    coordinates = np.vstack(pieces)
    if len(coordinates) > num_peaks:
        indices = np.sort(np.ravel_multi_index(tuple(coordinates.T), image.shape))
        coordinates = _strongest(_coordinates(indices, image.shape), image.ravel()[indices],
                                 num_peaks, min_distance, p_norm)
    return coordinates
