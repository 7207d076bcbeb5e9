#!/usr/bin/python3
"""Grey dilation and weighted sums, the Python side: checks that
scipy.ndimage's (and, in 3-D, scikit-image's) outputs are identical, bit for
bit, to the ones zvneighborhood_ops_bench --write-outputs=OUT left, then
times each one that is (median of REPETITIONS calls). Prints one
peer_timing.report line per case and peer; exits 1 if any output differs.
Usage: scipy_peers.py INPUTS OUT REPETITIONS

Images are numpy's C order, which is the library's column-major order with
the axes reversed; the footprints are symmetric and their neighbors are
visited in the same order, so the sums round alike."""
import math
import os
import sys

import numpy as np
from scipy import ndimage
from skimage import morphology

from peer_timing import median_seconds, report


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
    dilate = lambda image, footprint: lambda: ndimage.grey_dilation(
        image, footprint=footprint, mode="reflect")
    correlate = lambda image, footprint: lambda: ndimage.correlate(
        image, footprint.astype(np.float64), mode="reflect")
    # scikit-image's dilation is scipy's grey_dilation with its default
    # (reflect) mode, after centring the footprint.
    skimage_dilate = lambda image, footprint: lambda: morphology.dilation(image, footprint)
    cases = [
        ("dilation_3x3", ".u8", [("scipy", dilate(coins, ball(2, 1, False)))]),
        ("dilation_disk3", ".u8", [("scipy", dilate(coins, ball(2, 3, True)))]),
        ("sum_3x3", ".f32", [("scipy", correlate(coins_float, ball(2, 1, False)))]),
        ("sum_disk3", ".f32", [("scipy", correlate(coins_float, ball(2, 3, True)))]),
        ("dilation_3x3x3", ".u8", [("scipy", dilate(volume, ball(3, 1, False))),
                                   ("skimage", skimage_dilate(volume, ball(3, 1, False)))]),
        ("dilation_ball3", ".u8", [("scipy", dilate(volume, ball(3, 3, True))),
                                   ("skimage", skimage_dilate(volume, ball(3, 3, True)))]),
    ]
    failed = False
    for name, suffix, peers in cases:
        for peer, job in peers:
            result = job()
            ours = np.fromfile(os.path.join(outputs, name + suffix), result.dtype).reshape(result.shape)
            identical = np.array_equal(result.view(np.uint8), ours.view(np.uint8))
            failed |= not identical
            report(name, peer, median_seconds(job, repetitions) if identical else math.nan, identical)
    sys.exit(1 if failed else 0)


main()
