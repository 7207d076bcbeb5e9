"""A brute-force model of scipy.ndimage's binary morphology, for the cases
where scipy itself must not be called: one pass reads every neighbor of
every pixel from a padded copy."""

import numpy as np


def offsets_of(structure, origin):
    centre = np.array(structure.shape) // 2 + np.array(origin, dtype=int)
    return np.argwhere(structure) - centre


def one_pass(image, structure, origin, border_value, dilation, mask=None):
    offsets = offsets_of(structure, origin)
    if dilation:
        offsets = -offsets
    reach = int(np.abs(offsets).max(initial=0))
    padded = np.pad(image, reach, constant_values=bool(border_value))
    result = np.zeros(image.shape, bool) if dilation else np.ones(image.shape, bool)
    for offset in offsets:
        window = tuple(slice(reach + o, reach + o + n) for o, n in zip(offset, image.shape))
        result = result | padded[window] if dilation else result & padded[window]
    if mask is not None:
        result = np.where(mask, result, image)
    return result


def iterated(image, structure, origin, border_value, dilation, iterations, mask=None):
    """iterations passes, or passes until nothing changes when below 1."""
    current = np.asarray(image) != 0
    mask = None if mask is None else np.asarray(mask) != 0
    done = 0
    while True:
        following = one_pass(current, structure, origin, border_value, dilation, mask)
        done += 1
        if (iterations < 1 and np.array_equal(following, current)) or done == iterations:
            return following
        current = following
