"""The cost of a call: each zvneighborhood.ndimage drop-in on an 8 x 8 image
beside scipy.ndimage (medians of rounds of many calls), and grey_opening
3 x 3 on 1000 x 1200 against one grey_dilation, timed in a fresh process
(the first large call of a script) and repeated. Not a test.

    PYTHONPATH=build/test/python taskset -c 3 /usr/bin/python3 python/bench/bench_calls.py
"""

import argparse
import statistics
import subprocess
import sys
import timeit

import numpy as np
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage


def small_cases():
    rng = np.random.default_rng(0)
    grey = rng.integers(0, 256, (8, 8), dtype=np.uint8)
    binary = grey > 100
    weights = rng.random((3, 3))
    for name in ("grey_erosion", "grey_dilation", "grey_opening", "grey_closing", "white_tophat",
                 "black_tophat", "morphological_gradient", "minimum_filter", "maximum_filter",
                 "median_filter"):
        yield name, "size=3", (grey,), {"size": 3}
    yield "grey_dilation", "footprint 3x3 cross", (grey,), {
        "footprint": scipy_ndimage.generate_binary_structure(2, 1)}
    yield "rank_filter", "rank 2, size=3", (grey, 2), {"size": 3}
    yield "percentile_filter", "25%, size=3", (grey, 25), {"size": 3}
    for name in ("correlate", "convolve"):
        yield name, "3x3 weights", (grey, weights), {}
    for name in ("binary_erosion", "binary_dilation", "binary_opening", "binary_closing",
                 "binary_propagation", "binary_fill_holes"):
        yield name, "default structure", (binary,), {}
    yield "label", "default structure", (binary,), {}


def _same(theirs, ours):
    if isinstance(theirs, tuple):
        return len(theirs) == len(ours) and all(map(_same, theirs, ours))
    return np.asarray(theirs).dtype == np.asarray(ours).dtype and np.array_equal(theirs, ours)


def per_call_us(calls, rounds, number):
    """The median time of each call in microseconds, the calls' rounds taken
    in turn so that the machine's load weighs on each alike."""
    times = [[] for _ in calls]
    for _ in range(rounds):
        for call, taken in zip(calls, times):
            taken.append(timeit.timeit(call, number=number) / number * 1e6)
    return [statistics.median(taken) for taken in times]


# One fresh process per sample: the first dilation and opening of a script,
# after one small call has loaded the module.
FRESH = """
import time, numpy as np
import {module} as nd
image = np.random.default_rng(1).integers(0, 256, (1000, 1200), dtype=np.uint8)
nd.{name}(image[:8, :8], size=3)
start = time.perf_counter()
nd.{name}(image, size=3)
print(time.perf_counter() - start)
"""


def fresh_ms(module, name, rounds):
    samples = [float(subprocess.check_output([sys.executable, "-c",
                                              FRESH.format(module=module, name=name)]))
               for _ in range(rounds)]
    return statistics.median(samples) * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--number", type=int, default=2000)
    arguments = parser.parse_args()
    print("| function (8 x 8 uint8) | case | scipy us | ours us | ours / scipy |")
    print("|---|---|---:|---:|---:|")
    for name, case, args, kwargs in small_cases():
        theirs = getattr(scipy_ndimage, name)
        ours = getattr(ndimage, name)
        if not _same(theirs(*args, **kwargs), ours(*args, **kwargs)):
            raise SystemExit(f"{name} {case}: the results differ")
        t, o = per_call_us([lambda: theirs(*args, **kwargs), lambda: ours(*args, **kwargs)],
                           arguments.rounds, arguments.number)
        print(f"| {name} | {case} | {t:.1f} | {o:.1f} | {o / t:.2f} |")
    print()
    print("| fresh process, uint8 1000 x 1200, size=3 | scipy ms | ours ms |")
    print("|---|---:|---:|")
    figures = {}
    for name in ("grey_dilation", "grey_opening"):
        figures[name] = [fresh_ms(module, name, arguments.rounds)
                         for module in ("scipy.ndimage", "zvneighborhood.ndimage")]
        print(f"| {name} | {figures[name][0]:.2f} | {figures[name][1]:.2f} |")
    ratio = [o / d for o, d in zip(figures["grey_opening"], figures["grey_dilation"])]
    print(f"| opening / dilation | {ratio[0]:.2f} | {ratio[1]:.2f} |")
    print()
    print("| repeated calls, uint8 1000 x 1200, size=3 | scipy ms | ours ms |")
    print("|---|---:|---:|")
    image = np.random.default_rng(1).integers(0, 256, (1000, 1200), dtype=np.uint8)
    warm = {name: per_call_us([lambda: getattr(module, name)(image, size=3)
                               for module in (scipy_ndimage, ndimage)], arguments.rounds, 20)
            for name in ("grey_dilation", "grey_opening")}
    for name, (t, o) in warm.items():
        print(f"| {name} | {t / 1e3:.2f} | {o / 1e3:.2f} |")
    ratio = [o / d for o, d in zip(warm["grey_opening"], warm["grey_dilation"])]
    print(f"| opening / dilation | {ratio[0]:.2f} | {ratio[1]:.2f} |")


if __name__ == "__main__":
    main()
