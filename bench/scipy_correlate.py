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


class Case:
    def __init__(self, stem):
        with open(stem + ".json") as f:
            description = json.load(f)
        self.name = description["name"]
        shape = tuple(reversed(description["size"]))
        self.image = np.fromfile(stem + ".in.f32", dtype=np.float32).reshape(shape)
        self.naive = np.fromfile(stem + ".naive.f32", dtype=np.float32).reshape(shape)
        radius = max(abs(o) for neighbor in description["neighbors"] for o in neighbor)
        self.weights = np.zeros((2 * radius + 1,) * len(shape), dtype=np.float32)
        for neighbor in description["neighbors"]:
            self.weights[tuple(radius + o for o in reversed(neighbor))] = 1.0
        self.output = np.empty_like(self.image)
        self.times = []

    def correlate(self):
        ndimage.correlate(self.image, self.weights, output=self.output, mode="constant", cval=0.0)

    def timed_call(self):
        start = time.perf_counter()
        self.correlate()
        self.times.append(time.perf_counter() - start)

    def result(self):
        self.correlate()
        difference = np.abs(self.output.astype(np.float64) - self.naive) / np.maximum(np.abs(self.naive), 1e-30)
        return {
            "name": self.name + "/scipy.ndimage.correlate",
            "ns_per_pixel": statistics.median(self.times) * 1e9 / self.image.size,
            "identical": bool(np.array_equal(self.output, self.naive)),
            "max_rel_diff": float(difference.max()),
            "within_tolerance": bool(difference.max() <= TOLERANCE),
        }


def main():
    directory, repetitions, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    cases = [Case(p[: -len(".json")]) for p in sorted(glob.glob(os.path.join(directory, "*.json")))]
    for case in cases:
        case.correlate()  # first-call work stays untimed
    # The cases take turns, at least the given number of calls and MIN_SECONDS
    # each, so that a burst of load on the machine falls on all of them alike.
    while any(len(c.times) < repetitions or sum(c.times) < MIN_SECONDS for c in cases):
        for case in cases:
            case.timed_call()
    with open(out_path, "w") as f:
        json.dump({"scipy": scipy.__version__, "tolerance": TOLERANCE, "rows": [c.result() for c in cases]}, f, indent=1)


if __name__ == "__main__":
    main()
