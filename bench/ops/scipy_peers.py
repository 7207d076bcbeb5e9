#!/usr/bin/python3
"""Times scipy.ndimage on the operations benchmark's cases and checks that
its outputs are identical, bit for bit, to the ones zvneighborhood_ops_bench
--write-outputs=OUT left. Usage: scipy_peers.py INPUTS OUT REPETITIONS
(prints one line per case: name, scipy's best time in ms and ns per pixel).

Images are numpy's C order, which is the library's column-major order with
the axes reversed; the footprints are symmetric and their neighbors are
visited in the same order, so the sums round alike."""
import os
import sys
import time

import numpy as np
from scipy import ndimage


def ball(ndim, radius, round_):
    grid = np.indices((2 * radius + 1,) * ndim) - radius
    if not round_:
        return np.ones((2 * radius + 1,) * ndim, bool)
    return (grid ** 2).sum(axis=0) <= radius * radius


def main():
    inputs, outputs, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
    coins = np.fromfile(os.path.join(inputs, "coins.u8"), np.uint8).reshape(1000, 1200)
    coins_float = np.fromfile(os.path.join(inputs, "coins.f32"), np.float32).reshape(1000, 1200)
    volume = np.fromfile(os.path.join(inputs, "volume.u8"), np.uint8).reshape(256, 256, 256)
    cases = [
        ("dilation_3x3", coins, ball(2, 1, False), False),
        ("dilation_disk3", coins, ball(2, 3, True), False),
        ("sum_3x3", coins_float, ball(2, 1, False), True),
        ("sum_disk3", coins_float, ball(2, 3, True), True),
        ("dilation_3x3x3", volume, ball(3, 1, False), False),
        ("dilation_ball3", volume, ball(3, 3, True), False),
    ]
    failed = False
    for name, image, footprint, is_sum in cases:
        if is_sum:
            run = lambda: ndimage.correlate(image, footprint.astype(np.float64), mode="reflect")
        else:
            run = lambda: ndimage.grey_dilation(image, footprint=footprint, mode="reflect")
        result = run()
        ours = np.fromfile(os.path.join(outputs, name + (".f32" if is_sum else ".u8")),
                           result.dtype).reshape(result.shape)
        identical = np.array_equal(result.view(np.uint8), ours.view(np.uint8))
        failed |= not identical
        best = float("inf")
        for _ in range(repetitions):
            start = time.perf_counter()
            run()
            best = min(best, time.perf_counter() - start)
        print(f"{name}\tscipy\t{best * 1e3:.2f} ms\t{best * 1e9 / image.size:.2f} ns/pixel\t"
              f"{'identical' if identical else 'DIFFERS'}")
    sys.exit(1 if failed else 0)


main()
