"""Times the measurements over labels beside scipy.ndimage and scikit-image
on the 3-D 256^3 volume of smoothed noise (Gaussian sigma 2 of seed 10's
normal noise, as bench/ops/make_inputs.py makes it), labelled 6-connected
where above --threshold (0.15 by default: 2796 regions; 0 gives 247 regions
covering half the volume), its smoothed values (float64) as intensities; after checking that the
results agree (floats to 1e-12 relative). Medians of the rounds, in ns per
pixel; the peak of the numpy buffers each of ours takes, its output
included, from tracemalloc (the compiled module's accumulators, one entry
per label and property for each of at most 16 slabs, are not traced
there). Not a test.

    PYTHONPATH=build/test/python taskset -c 3 /usr/bin/python3 python/bench/bench_measurements.py
"""

import argparse
import os
import statistics
import time
import tracemalloc

import numpy as np
import scipy.ndimage as scipy_ndimage
import skimage.measure as skimage_measure
import skimage.morphology as skimage_morphology
import skimage.segmentation as skimage_segmentation

from zvneighborhood import measure, morphology, ndimage, segmentation

TABLE = ("label", "area", "centroid", "mean_intensity", "bbox")


def median_seconds(call, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_bytes(call):
    tracemalloc.start()
    call()
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    return peak


def volume(threshold):
    noise = np.random.default_rng(10).standard_normal((256, 256, 256)).astype(np.float32)
    smooth = scipy_ndimage.gaussian_filter(noise, 2.0)
    labels, count = scipy_ndimage.label(smooth > threshold)
    return smooth.astype(np.float64), labels, count


def same(ours, theirs):
    if isinstance(theirs, dict):
        return list(ours) == list(theirs) and all(same(ours[k], theirs[k]) for k in theirs)
    if isinstance(theirs, (list, tuple)):
        return len(ours) == len(theirs) and all(same(a, b) for a, b in zip(ours, theirs))
    if theirs is None or isinstance(theirs, slice):
        return ours == theirs
    return np.allclose(np.asarray(ours, float), np.asarray(theirs, float), rtol=1e-12, atol=0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--threshold", type=float, default=0.15)
    arguments = parser.parse_args()
    values, labels, count = volume(arguments.threshold)
    index = np.arange(1, count + 1)
    binary = labels > 0
    threads = arguments.threads
    cases = [
        ("regionprops_table (label, area, centroid, mean_intensity, bbox)",
         lambda: measure.regionprops_table(labels, values, TABLE, threads=threads),
         lambda: skimage_measure.regionprops_table(labels, values, TABLE)),
        ("sum_labels", lambda: ndimage.sum_labels(values, labels, index, threads=threads),
         lambda: scipy_ndimage.sum_labels(values, labels, index)),
        ("center_of_mass", lambda: ndimage.center_of_mass(values, labels, index, threads=threads),
         lambda: scipy_ndimage.center_of_mass(values, labels, index)),
        ("find_objects", lambda: ndimage.find_objects(labels, threads=threads),
         lambda: scipy_ndimage.find_objects(labels)),
        ("extrema", lambda: ndimage.extrema(values, labels, index, threads=threads),
         lambda: scipy_ndimage.extrema(values, labels, index)),
        ("remove_small_objects (label image, min_size 64)",
         lambda: morphology.remove_small_objects(labels, 64, threads=threads),
         lambda: skimage_morphology.remove_small_objects(labels, 64)),
        ("remove_small_objects (bool image, min_size 64)",
         lambda: morphology.remove_small_objects(binary, 64, threads=threads),
         lambda: skimage_morphology.remove_small_objects(binary, 64)),
        ("remove_small_holes (bool image, area_threshold 64)",
         lambda: morphology.remove_small_holes(binary, 64, threads=threads),
         lambda: skimage_morphology.remove_small_holes(binary, 64)),
        ("euler_number (26-connected)", lambda: measure.euler_number(binary, threads=threads),
         lambda: skimage_measure.euler_number(binary)),
        ("expand_labels (distance 2)", lambda: segmentation.expand_labels(labels, 2, threads=threads),
         lambda: skimage_segmentation.expand_labels(labels, 2)),
        ("regionprops objects, area of each", lambda: [r.area for r in measure.regionprops(labels)],
         lambda: [r.area for r in skimage_measure.regionprops(labels)]),
    ]
    pixels = labels.size
    print(f"3-D {labels.shape}, {count} regions, threads {threads}, load {os.getloadavg()[0]:.1f}")
    print("| function | ours (ns/pixel) | peer (ns/pixel) | peer / ours | ours' numpy peak, output included | agree |")
    print("|---|---|---|---|---|---|")
    for name, ours, peer in cases:
        agree = same(ours(), peer())
        mine = median_seconds(ours, arguments.rounds) / pixels * 1e9
        theirs = median_seconds(peer, max(1, arguments.rounds // 2)) / pixels * 1e9
        peak = peak_bytes(ours) / 2**20
        print(f"| {name} | {mine:.2f} | {theirs:.1f} | {theirs / mine:.1f} | {peak:.1f} MiB | "
              f"{'yes' if agree else 'NO'} |", flush=True)


main()
