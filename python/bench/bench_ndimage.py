"""Times each zvneighborhood.ndimage function beside scipy.ndimage on one
2-D and one 3-D image, after checking the results equal. Not a test.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/bench_ndimage.py
"""

import argparse
import os
import time

import numpy as np
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage


def best_time(call, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def cases(rng):
    image2 = rng.integers(0, 256, (1024, 1024), dtype=np.uint8)
    image3 = rng.random((96, 128, 128), dtype=np.float32)
    disk = np.hypot(*np.mgrid[-3:4, -3:4]) <= 3.0
    ball = np.sum(np.mgrid[-2:3, -2:3, -2:3] ** 2, axis=0) <= 4
    weights2 = rng.random((5, 5))
    weights3 = rng.random((3, 3, 3))
    morphology = ["grey_erosion", "grey_dilation", "grey_opening", "grey_closing",
                  "white_tophat", "black_tophat", "morphological_gradient",
                  "minimum_filter", "maximum_filter"]
    for name in morphology:
        yield name, "uint8 1024x1024, box 5x5", image2, {"size": 5}
        yield name, "uint8 1024x1024, disk r=3", image2, {"footprint": disk}
        yield name, "float32 96x128x128, ball r=2", image3, {"footprint": ball}
    for name in ("correlate", "convolve"):
        yield name, "uint8 1024x1024, 5x5 weights", image2, {"weights": weights2}
        yield name, "float32 96x128x128, 3x3x3 weights", image3, {"weights": weights3}
    yield "median_filter", "uint8 1024x1024, box 5x5", image2, {"size": 5}
    yield "median_filter", "uint8 1024x1024, box 15x15", image2, {"size": 15}
    yield "median_filter", "uint8 1024x1024, box 31x31", image2, {"size": 31}
    yield "median_filter", "float32 96x128x128, ball r=2", image3, {"footprint": ball}
    yield "rank_filter", "uint8 1024x1024, disk r=3, rank 10", image2, {"rank": 10,
                                                                        "footprint": disk}
    yield "percentile_filter", "float32 96x128x128, box 3x3x3, 25%", image3, {"percentile": 25,
                                                                             "size": 3}


def start(description, peer):
    """The command line's arguments, once the table's head is printed."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--only", help="run the functions whose name holds this text")
    arguments = parser.parse_args()
    print(f"| function | case | {peer} ms | ours ms (1 thread) | ours ms ({os.cpu_count()} "
          "threads) | speed-up 1 / all | identical |")
    print("|---|---|---:|---:|---:|---:|---|")
    return arguments


def main():
    arguments = start(__doc__.splitlines()[0], "scipy")
    rng = np.random.default_rng(7)
    for name, label, image, kwargs in cases(rng):
        if arguments.only and arguments.only not in name:
            continue
        expected = getattr(scipy_ndimage, name)(image, **kwargs)
        ours = getattr(ndimage, name)(image, **kwargs)
        if name in ("correlate", "convolve"):
            identical = "within 1e-6" if np.allclose(ours, expected, rtol=1e-6, atol=1) else "NO"
            if np.array_equal(ours, expected):
                identical = "yes"
        else:
            identical = "yes" if np.array_equal(ours, expected) else "NO"
        peer = best_time(lambda: getattr(scipy_ndimage, name)(image, **kwargs), arguments.repeats)
        single = best_time(lambda: getattr(ndimage, name)(image, **kwargs, threads=1),
                           arguments.repeats)
        every = best_time(lambda: getattr(ndimage, name)(image, **kwargs, threads=0),
                          arguments.repeats)
        print(f"| {name} | {label} | {peer * 1e3:.1f} | {single * 1e3:.1f} | {every * 1e3:.1f} "
              f"| {peer / single:.1f}x / {peer / every:.1f}x | {identical} |", flush=True)


if __name__ == "__main__":
    main()
