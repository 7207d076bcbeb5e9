"""Peak finding, as scikit-image 0.19's peak_local_max has it: the same
peaks in the same order."""

import warnings

import numpy as np

from ..ndimage import binary_opening, find_objects, maximum_filter
from ..ndimage._support import check_threads
from ._spacing import thin_peaks


def _high_intensity_peaks(image, mask, num_peaks, min_distance, p_norm):
    coordinates = np.nonzero(mask)
    intensities = image[coordinates]
    # Negated as scikit-image negates them (unsigned values wrap), sorted by
    # numpy's default sort: the order of equal peaks is that sort's.
    order = np.argsort(-intensities)
    coordinates = np.transpose(coordinates)[order]
    max_out = int(num_peaks) if np.isfinite(num_peaks) else None
    coordinates = thin_peaks(coordinates, min_distance, p_norm, max_out)
    if len(coordinates) > num_peaks:
        coordinates = coordinates[:num_peaks]
    return coordinates


def _peak_mask(image, footprint, threshold, threads, mask=None):
    if footprint.size == 1 or image.size == 1:
        return image > threshold
    image_max = maximum_filter(image, footprint=footprint, mode="constant", threads=threads)
    out = image == image_max
    trivial = np.all(out) if mask is None else np.all(out[mask])
    if trivial:
        out[:] = False
        if mask is not None:
            out[np.logical_xor(mask, binary_opening(mask))] = True
    out &= image > threshold
    return out


def _exclude_border(label, border_width):
    for axis, width in enumerate(border_width):
        if width == 0:
            continue
        label[(slice(None),) * axis + (slice(None, width),)] = 0
        label[(slice(None),) * axis + (slice(-width, None),)] = 0
    return label


def _threshold(image, threshold_abs, threshold_rel):
    threshold = threshold_abs if threshold_abs is not None else image.min()
    if threshold_rel is not None:
        threshold = max(threshold, threshold_rel * image.max())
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
    bool image of the peaks instead. threads (ours) runs the maximum filter
    on that many threads (0: every core); the peaks do not depend on it.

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
    threshold = _threshold(image, threshold_abs, threshold_rel)
    if footprint is None:
        footprint = np.ones((2 * min_distance + 1,) * image.ndim, dtype=bool)
    else:
        footprint = np.asarray(footprint)
    if labels is None:
        mask = _exclude_border(_peak_mask(image, footprint, threshold, threads), border_width)
        return _high_intensity_peaks(image, mask, num_peaks, min_distance, p_norm)
    excluded = _exclude_border(labels.astype(int, casting="safe"), border_width)
    if np.issubdtype(image.dtype, np.floating):
        background = np.finfo(image.dtype).min
    else:
        background = np.iinfo(image.dtype).min
    found = []
    boxes = find_objects(excluded) if excluded.size and excluded.max() > 0 else []
    for index, box in enumerate(boxes):
        if box is None:
            continue
        label_mask = labels[box] == index + 1
        piece = image[box].copy()
        piece[np.logical_not(label_mask)] = background
        mask = _peak_mask(piece, footprint, threshold, threads, label_mask)
        coordinates = _high_intensity_peaks(piece, mask, num_peaks_per_label, min_distance,
                                            p_norm)
        for axis, part in enumerate(box):
            coordinates[:, axis] += part.start
        found.append(coordinates)
    coordinates = np.vstack(found) if found else np.empty((0, 2), dtype=int)
    if len(coordinates) > num_peaks:
        out = np.zeros_like(image, dtype=bool)
        out[tuple(coordinates.T)] = True
        coordinates = _high_intensity_peaks(image, out, num_peaks, min_distance, p_norm)
    return coordinates
