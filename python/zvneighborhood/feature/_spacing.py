"""The greedy thinning of peaks that scikit-image's peak_local_max applies:
in the given order, a peak is kept unless a kept one lies closer than the
spacing under the p-norm; at most max_out are kept."""


from .. import _core


def thin_peaks(coordinates, spacing, p_norm, max_out):
    """The rows of coordinates (peaks in priority order) that stay."""
    if len(coordinates) == 0:
        return coordinates
    rows = _core.thin_peaks(coordinates, float(spacing), float(p_norm), max_out)
    return coordinates[rows]
