"""Running a command's pixel work: whole, or slab by slab along a stack's
first axis with enough planes around each slab that its kept part equals the
whole run's, so a progress bar can follow a stack."""

import numpy as np

#: Planes per slab before the halo; small enough for a bar to move on
#: typical stacks, large enough that the halo stays a small share.
SLAB_PLANES = 16


def slabs(planes, reach, slab_planes=SLAB_PLANES):
    """(read_start, read_stop, keep_start, keep_stop) per slab: the planes
    read, and the part of them kept, relative to the read start.

    >>> list(slabs(40, 2))
    [(0, 18, 0, 16), (14, 34, 2, 18), (30, 40, 2, 10)]
    """
    for start in range(0, planes, slab_planes):
        stop = min(start + slab_planes, planes)
        read_start, read_stop = max(0, start - reach), min(planes, stop + reach)
        yield read_start, read_stop, start - read_start, stop - read_start


def run(work, image, reach, progress):
    """``work(image)`` on the whole image, or slab by slab when the image is a
    stack and ``reach`` (planes read on each side) is known. ``progress``
    makes a bar from a total step count.

    >>> from zvneighborhood.cli.progress import progress_bars
    >>> stack = np.arange(40 * 2 * 2).reshape(40, 2, 2)
    >>> shifted = run(lambda part: np.roll(part, 1, axis=0), stack, 1,
    ...               progress_bars("roll", quiet=True))
    >>> bool((shifted[1:] == stack[:-1]).all())
    True
    """
    if image.ndim < 3 or reach is None or image.shape[0] <= SLAB_PLANES:
        with progress(1) as bar:
            result = work(image)
            bar.update(1)
        return result
    parts = list(slabs(image.shape[0], reach))
    result = None
    with progress(len(parts)) as bar:
        for read_start, read_stop, keep_start, keep_stop in parts:
            computed = work(image[read_start:read_stop])
            if result is None:
                result = np.empty(image.shape, computed.dtype)
            result[read_start + keep_start:read_start + keep_stop] = computed[keep_start:keep_stop]
            bar.update(1)
    return result
