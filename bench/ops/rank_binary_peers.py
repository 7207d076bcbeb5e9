#!/usr/bin/python3
"""Median filters and binary morphology, the scipy side: writes scipy's
outputs for every case into OUT as scipy_<case>.u8 (the C++ program checks
its own and OpenCV's against them before timing anything) and times them
(median of REPETITIONS calls), one peer_timing.report line per case; the
comparison with ours happens in the C++ program.
Usage: rank_binary_peers.py INPUTS OUT REPETITIONS"""
import os
import sys

import numpy as np
import scipy.ndimage as ndi

from peer_timing import median_seconds, report


def disk(radius):
    offsets = np.arange(-radius, radius + 1)
    return (offsets[:, None] ** 2 + offsets[None, :] ** 2) <= radius * radius


def main():
    inputs, out, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    read = lambda name: np.fromfile(os.path.join(inputs, name), np.uint8).reshape(1000, 1200)
    image, binary = read("coins.u8"), read("coins_binary.u8").astype(bool)
    cases = {
        # OpenCV's medianBlur repeats the edge pixel: scipy's "nearest".
        "median3x3": lambda: ndi.median_filter(image, size=3, mode="nearest"),
        "median5x5": lambda: ndi.median_filter(image, size=5, mode="nearest"),
        # Wide enough for the sliding histogram.
        "median15x15": lambda: ndi.median_filter(image, size=15, mode="nearest"),
        "binary_dilation3x3": lambda: ndi.binary_dilation(binary, np.ones((3, 3), bool)),
        "binary_dilation_disk3": lambda: ndi.binary_dilation(binary, disk(3)),
        "binary_fill_holes_cross": lambda: ndi.binary_fill_holes(binary),
        "binary_erosion_until_stable_3x3": lambda: ndi.binary_erosion(
            binary, np.ones((3, 3), bool), iterations=0),
    }
    for name, job in cases.items():
        job().astype(np.uint8).tofile(os.path.join(out, f"scipy_{name}.u8"))
        # Identical to ours is established by the C++ program, which stops
        # before timing if it is not.
        report(name, "scipy", median_seconds(job, repetitions), True)


main()
