#!/usr/bin/python3
"""Times ndimage.watershed_ift beside scipy's on the coins of
bench_region_growing.py (1000 x 1200, its uint8 gradient), one thread;
prints a markdown table of ns per pixel (medians of --rounds) with the
machine's load, and the share of pixels whose label equals scipy's (scipy's
neighbours wrap across row ends, so the labels differ where that acts: a
marker near the right edge floods into the next row's start; with the first
and last columns all markers, both agree).

Usage: PYTHONPATH=build/test/python /usr/bin/python3 python/bench/bench_watershed_ift.py
       [--rounds 5]"""

import argparse
import os

import numpy as np
from scipy import ndimage as scipy_ndimage

from bench_region_growing import coins, median_seconds, numbered
from zvneighborhood import feature, ndimage


def cases():
    image = coins()
    gradient = scipy_ndimage.morphological_gradient(image, size=3)
    peaks = feature.peak_local_max(scipy_ndimage.distance_transform_edt(image > 100),
                                   min_distance=10)
    markers = numbered(peaks, image.shape)
    yield f"2-D gradient (uint8), {len(peaks)} peak markers", gradient, markers
    rng = np.random.default_rng(5)
    flat = rng.choice(image.size, 145, replace=False)
    spread = numbered(np.transpose(np.unravel_index(flat, image.shape)), image.shape)
    yield "2-D gradient (uint8), 145 random markers", gradient, spread
    background = markers.copy()
    background[image <= 100] = -1
    yield f"2-D gradient (uint8), {len(peaks)} peaks and a background marker", gradient, background
    wide = gradient.astype(np.uint16) * 257
    yield f"2-D gradient * 257 (uint16), {len(peaks)} peak markers", wide, markers


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    print(f"load before: {os.getloadavg()[0]:.1f}")
    print("| case | scipy ns/px | ours ns/px | speed-up | labels equal to scipy's |")
    print("|---|---|---|---|---|")
    for name, image, markers in cases():
        peer_time, expected = median_seconds(
            lambda: scipy_ndimage.watershed_ift(image, markers), options.rounds)
        our_time, actual = median_seconds(
            lambda: ndimage.watershed_ift(image, markers), options.rounds)
        print(f"| {name} | {peer_time / image.size * 1e9:.1f} | "
              f"{our_time / image.size * 1e9:.1f} | {peer_time / our_time:.1f}x | "
              f"{np.mean(expected == actual) * 100:.2f}% |", flush=True)
    print(f"load after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
