"""The scipy side of the median and binary dilation benchmark.

Writes the 1000 x 1200 coins image (scikit-image's, resized nearest), its
binary form (coins > 100), scipy's outputs for every case (the C++ program
checks its own and OpenCV's against them before timing) and scipy's times
in ns per pixel, one line per case: "<case> <ns per pixel>".
Usage: /usr/bin/python3 rank_binary_peers.py OUTPUT_DIRECTORY
"""
import pathlib
import sys
import time

import numpy as np
import scipy.ndimage as ndi
from skimage import data

REPEATS = 5


def coins_1000x1200():
    coins = data.coins()
    rows = np.arange(1000) * coins.shape[0] // 1000
    cols = np.arange(1200) * coins.shape[1] // 1200
    return np.ascontiguousarray(coins[rows][:, cols])


def disk(radius):
    offsets = np.arange(-radius, radius + 1)
    return (offsets[:, None] ** 2 + offsets[None, :] ** 2) <= radius * radius


def best_time(function):
    best = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    image = coins_1000x1200()
    binary = image > 100
    image.tofile(out / "coins.u8")
    binary.astype(np.uint8).tofile(out / "coins_binary.u8")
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
    with open(out / "scipy_times.txt", "w") as times:
        for name, function in cases.items():
            seconds, result = best_time(function)
            result.astype(np.uint8).tofile(out / f"scipy_{name}.u8")
            times.write(f"{name} {seconds * 1e9 / image.size:.3f}\n")


if __name__ == "__main__":
    main()
