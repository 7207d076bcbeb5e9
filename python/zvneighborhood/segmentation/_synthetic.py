"""Synthetic nuclei, deterministic from a seed: the images the pipeline's
tests, demo and benchmark segment."""

import numpy as np


def nuclei(shape, count, radius, seed):
    """Bright overlapping balls (discs in 2-D) of radius about ``radius`` on a
    noisy background, as uint8; each ball drawn within its own box.

    >>> image = nuclei((20, 30), 3, 4, 1)
    >>> image.shape, image.dtype, int(image.max()) > 100
    ((20, 30), dtype('uint8'), True)
    """
    rng = np.random.default_rng(seed)
    shape = tuple(shape)
    image = np.zeros(shape, np.float32)
    for _ in range(count):
        centre = rng.uniform(0, shape)
        size = rng.uniform(0.6, 1.3) * radius
        brightness = rng.uniform(0.6, 1)
        reach = int(np.ceil(1.2 * size)) + 1
        box = tuple(slice(max(0, int(c) - reach), min(n, int(c) + reach + 1))
                    for c, n in zip(centre, shape))
        grid = np.ogrid[box]
        distance = np.sqrt(sum((g - c) ** 2 for g, c in zip(grid, centre)))
        image[box] = np.maximum(image[box],
                                np.clip(1.2 - distance / size, 0, 1) * brightness)
    image += rng.normal(0, 0.05, shape).astype(np.float32)
    return (np.clip(image, 0, 1) * 255).astype(np.uint8)
