"""Times segment, the watershed example's pipeline, step by step beside the
same pipeline on scipy and scikit-image: the median of --rounds rounds per
step and in total, ours at each of --threads thread counts, on synthetic
nuclei volumes (--sizes, a cube's edge each: 701 nuclei of radius 6 in
160^3, as many per volume in the others) and on scikit-image's coins
photograph, after checking that the labels are identical. Prints a
Markdown table per image with each step's share of ours at the most
threads, and the machine's load. Not a test.

    PYTHONPATH=build/test/python taskset -c 0-13 /usr/bin/python3 python/bench/bench_pipeline.py
"""

import argparse
import os
import statistics

import numpy as np
import skimage.data

from zvneighborhood.segmentation import SegmentationSettings, segment
from zvneighborhood.segmentation._pipeline import STEPS
from zvneighborhood.segmentation._pipeline_peers import PeerToolkit
from zvneighborhood.segmentation._synthetic import nuclei

NUCLEI_SETTINGS = SegmentationSettings(sigma=1, min_size=30, min_distance=4)
COINS_SETTINGS = SegmentationSettings(sigma=2, min_size=100, min_distance=10)


def _medians(image, settings, rounds, **keywords):
    runs = [segment(image, settings, **keywords) for _ in range(rounds)]
    steps = {step: statistics.median(run.timings[step] for run in runs)
             for step in runs[0].timings}
    steps["total"] = statistics.median(sum(run.timings.values()) for run in runs)
    return runs[0], steps


def table(name, image, settings, rounds, thread_counts):
    peers, peer_times = _medians(image, settings, rounds, toolkit=PeerToolkit())
    columns = {}
    for threads in thread_counts:
        ours, columns[threads] = _medians(image, settings, rounds, threads=threads)
        if not np.array_equal(ours.labels, peers.labels):
            raise SystemExit(f"{name}: the labels on {threads} threads differ from the peers'")
    most = columns[thread_counts[-1]]
    print(f"\n{name} ({' x '.join(map(str, image.shape))}, {int(peers.labels.max())} objects; "
          f"medians of {rounds} rounds, ms; load {os.getloadavg()[0]:.1f})\n")
    print("| step | peers | " + " | ".join(f"ours, {t} thread{'s' * (t > 1)}"
                                           for t in thread_counts)
          + f" | share at {thread_counts[-1]} |")
    print("|---|" + "---|" * (len(thread_counts) + 2))
    for step in [s for s in STEPS if s in peer_times] + ["total"]:
        cells = [f"{peer_times[step] * 1000:.1f}"] + [
            f"{columns[t][step] * 1000:.1f} ({peer_times[step] / columns[t][step]:.1f}x)"
            for t in thread_counts]
        share = most[step] / most["total"]
        print(f"| {step} | " + " | ".join(cells) + f" | {share:.0%} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="*", default=[160, 256])
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 8, 14])
    parser.add_argument("--rounds", type=int, default=3)
    arguments = parser.parse_args()
    table("coins", skimage.data.coins(), COINS_SETTINGS, arguments.rounds, arguments.threads)
    for size in arguments.sizes:
        count = round(701 * (size / 160) ** 3)
        table(f"nuclei {size}^3", nuclei((size,) * 3, count, 6, 23), NUCLEI_SETTINGS,
              arguments.rounds, arguments.threads)


if __name__ == "__main__":
    main()
