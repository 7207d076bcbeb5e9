#!/usr/bin/python3
"""Times scipy.ndimage.correlate (mode 'constant', zero) on the cases that
zvneighborhood_bench --write-cases=DIR wrote, and checks it against the naive
output. Usage: scipy_correlate.py DIR REPETITIONS OUT.json (the median of at
least REPETITIONS calls).

The arrays are column-major (dimension 0 fastest); numpy reads them in C order
with the axes reversed. correlate accumulates in double precision and rounds
once to float32, so it is compared with a relative tolerance."""
import glob
import json
import os
import statistics
import sys
import time

import numpy as np
import scipy
from scipy import ndimage

TOLERANCE = 1e-5
MIN_SECONDS = 0.7


def run_case(stem, repetitions):
    with open(stem + ".json") as f:
        case = json.load(f)
    shape = tuple(reversed(case["size"]))
    image = np.fromfile(stem + ".in.f32", dtype=np.float32).reshape(shape)
    naive = np.fromfile(stem + ".naive.f32", dtype=np.float32).reshape(shape)
    radius = max(abs(o) for neighbor in case["neighbors"] for o in neighbor)
    weights = np.zeros((2 * radius + 1,) * len(shape), dtype=np.float32)
    for neighbor in case["neighbors"]:
        weights[tuple(radius + o for o in reversed(neighbor))] = 1.0
    output = np.empty_like(image)
    ndimage.correlate(image, weights, output=output, mode="constant", cval=0.0)
    difference = np.abs(output.astype(np.float64) - naive) / np.maximum(np.abs(naive), 1e-30)
    # At least the given number of calls and at least MIN_SECONDS in all, so
    # that a short burst of load on the machine moves the median little.
    times = []
    while len(times) < repetitions or sum(times) < MIN_SECONDS:
        start = time.perf_counter()
        ndimage.correlate(image, weights, output=output, mode="constant", cval=0.0)
        times.append(time.perf_counter() - start)
    return {
        "name": case["name"] + "/scipy.ndimage.correlate",
        "ns_per_pixel": statistics.median(times) * 1e9 / image.size,
        "identical": bool(np.array_equal(output, naive)),
        "max_rel_diff": float(difference.max()),
        "within_tolerance": bool(difference.max() <= TOLERANCE),
    }


def main():
    directory, repetitions, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    stems = sorted(p[: -len(".json")] for p in glob.glob(os.path.join(directory, "*.json")))
    rows = [run_case(stem, repetitions) for stem in stems]
    with open(out_path, "w") as f:
        json.dump({"scipy": scipy.__version__, "tolerance": TOLERANCE, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
