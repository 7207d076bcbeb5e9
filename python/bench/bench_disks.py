"""Times grey dilation and erosion by scikit-image's disks and balls in
zvneighborhood beside scikit-image, scipy.ndimage and, where its Python
module cv2 is there (Debian's python3-opencv; never a dependency), OpenCV's
dilate with the same kernel, one thread each, after checking that ours
equal scipy's to the bit. Medians of rounds, in ns per pixel, with the
machine's load. Not a test.

    PYTHONPATH=$PWD/build/test/python taskset -c 2 /usr/bin/python3 python/bench/bench_disks.py
"""

import argparse
import os

import numpy as np
import scipy.ndimage as scipy_ndimage
import skimage.morphology as skimage_morphology

import zvneighborhood.ndimage as ndimage
from bench_separable import cv2, median_time


def cases(rng):
    images = {
        "uint8 1000x1200": rng.integers(0, 256, (1000, 1200), dtype=np.uint8),
        "float32 1000x1200": rng.random((1000, 1200), dtype=np.float32),
    }
    for label, image in images.items():
        for radius in (3, 7, 15, 31):
            yield f"disk({radius}), {label}", image, skimage_morphology.disk(radius)
    volume = rng.integers(0, 256, (128, 128, 128), dtype=np.uint8)
    for radius in (3, 7):
        yield f"ball({radius}), uint8 128^3", volume, skimage_morphology.ball(radius)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--peer-rounds", type=int, default=3)
    arguments = parser.parse_args()
    rng = np.random.default_rng(18)
    print(f"load {os.getloadavg()[0]:.1f}; ns per pixel, one thread, grey_dilation")
    print(f"{'case':32} {'ours':>8} {'skimage':>8} {'scipy':>8} {'cv2':>8}")
    for label, image, footprint in cases(rng):
        ours = ndimage.grey_dilation(image, footprint=footprint, threads=1)
        expected = scipy_ndimage.grey_dilation(image, footprint=footprint)
        if not np.array_equal(ours, expected):
            raise SystemExit(f"{label}: differs from scipy")
        pixels = image.size
        figures = [median_time(lambda: ndimage.grey_dilation(image, footprint=footprint,
                                                             threads=1), arguments.rounds)]
        figures.append(median_time(lambda: skimage_morphology.dilation(image, footprint),
                                   arguments.peer_rounds))
        figures.append(median_time(lambda: scipy_ndimage.grey_dilation(image, footprint=footprint),
                                   arguments.peer_rounds))
        if cv2 is not None and image.ndim == 2:
            kernel = footprint.astype(np.uint8)
            figures.append(median_time(lambda: cv2.dilate(image, kernel), arguments.rounds))
        cells = " ".join(f"{t / pixels * 1e9:8.2f}" for t in figures)
        print(f"{label:32} {cells}  (load {os.getloadavg()[0]:.1f})", flush=True)


if __name__ == "__main__":
    main()
