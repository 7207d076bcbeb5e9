"""The greedy thinning of peaks that scikit-image's peak_local_max applies:
in the given order, a peak is kept unless a kept one lies closer than the
spacing under the p-norm; at most max_out are kept."""

import itertools

import numpy as np


def _distance(a, b, p_norm):
    difference = np.abs(a - b).astype(np.float64)
    if np.isinf(p_norm):
        return difference.max()
    return np.sum(difference ** p_norm) ** (1.0 / p_norm)


def thin_peaks(coordinates, spacing, p_norm, max_out):
    """The rows of coordinates (peaks in priority order) that stay."""
    if len(coordinates) == 0:
        return coordinates
    if spacing <= 1:
        # Distinct pixels lie at least 1 apart under every p-norm.
        return coordinates if max_out is None else coordinates[:max_out]
    cell_size = float(spacing)
    kept_by_cell = {}
    kept = []
    around = list(itertools.product((-1, 0, 1), repeat=coordinates.shape[1]))
    for row, point in enumerate(coordinates):
        cell = tuple((point // cell_size).astype(np.int64))
        near = False
        for step in around:
            for other in kept_by_cell.get(tuple(c + s for c, s in zip(cell, step)), ()):
                if _distance(point, coordinates[other], p_norm) < spacing:
                    near = True
                    break
            if near:
                break
        if near:
            continue
        kept.append(row)
        kept_by_cell.setdefault(cell, []).append(row)
        if max_out is not None and len(kept) >= max_out:
            break
    return coordinates[np.array(kept, dtype=np.intp)]
