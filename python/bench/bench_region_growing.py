#!/usr/bin/python3
"""Times the region-growing drop-ins (watershed, regional and h-extrema,
flood, peak_local_max) beside scikit-image on the benchmark images of
bench/ops/make_inputs.py (made here the same way), one thread, after
checking that each result is identical; prints a markdown table of ns per
pixel (medians of --rounds) with the machine's load.

--threads N runs our watershed on N threads (0: every core); OpenCV's
cv2.watershed (its own definition: labels differ) is timed beside the 2-D
gradient case.

Usage: PYTHONPATH=build/test/python /usr/bin/python3 python/bench/bench_region_growing.py
       [--rounds 3] [--skip-3d] [--only TEXT] [--threads 1]"""

import argparse
import functools
import os
import time
import types

import numpy as np
import skimage.feature
import skimage.morphology
import skimage.segmentation
from scipy import ndimage as scipy_ndimage
from skimage import data, transform

from zvneighborhood import feature, morphology, segmentation


def coins():
    image = transform.resize(data.coins(), (1000, 1200), order=1, preserve_range=True,
                             anti_aliasing=False)
    return np.clip(np.rint(image), 0, 255).astype(np.uint8)


def blobs():
    noise = np.random.default_rng(10).standard_normal((256, 256, 256)).astype(np.float32)
    smooth = scipy_ndimage.gaussian_filter(noise, 2.0)
    scaled = (smooth - smooth.min()) / (smooth.max() - smooth.min()) * 255
    return np.rint(scaled).astype(np.uint8)


def nuclei(size=160, count=701, seed=23):
    """Issue 23's volume: count balls of radius 4.5 to 8.5 (many touching),
    noise, a Gaussian of sigma 1, thresholded: the foreground to split."""
    rng = np.random.default_rng(seed)
    centres = rng.uniform(8, size - 8, (count, 3))
    radii = rng.uniform(4.5, 8.5, count)
    volume = np.zeros((size,) * 3, np.float32)
    for centre, radius in zip(centres, radii):
        low = np.maximum(np.floor(centre - radius - 2).astype(int), 0)
        high = np.minimum(np.ceil(centre + radius + 3).astype(int), size)
        box = tuple(slice(a, b) for a, b in zip(low, high))
        squares = sum((axis - c) ** 2 for axis, c in zip(np.ogrid[box], centre))
        volume[box] = np.maximum(volume[box], squares <= radius * radius)
    noisy = volume + rng.normal(0, 0.3, volume.shape).astype(np.float32)
    return scipy_ndimage.gaussian_filter(noisy, 1.0) > 0.5


def numbered(coordinates, shape):
    markers = np.zeros(shape, np.int32)
    markers[tuple(np.transpose(coordinates))] = np.arange(1, len(coordinates) + 1)
    return markers


def raster(module):
    """Our keyword marker_ties="raster", which scikit-image lacks (its time
    is then that of its own order)."""
    return {"marker_ties": "raster"} if module is not skimage.segmentation else {}


def median_seconds(call, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return float(np.median(times)), result


def same(a, b):
    if isinstance(a, tuple):
        return all(np.array_equal(x, y) for x, y in zip(a, b))
    return np.array_equal(a, b) and np.asarray(a).dtype == np.asarray(b).dtype


def cases(skip_3d):
    image = coins()
    foreground = image > 100
    distance = scipy_ndimage.distance_transform_edt(foreground)
    peaks = feature.peak_local_max(distance, min_distance=10)
    markers = numbered(peaks, image.shape)
    gradient = scipy_ndimage.morphological_gradient(image, size=3)
    # Markers of pairwise distinct values: the bucket queue from the start.
    wide = (gradient.astype(np.uint16) * 256
            + np.random.default_rng(3).integers(0, 256, gradient.shape)).astype(np.uint16)
    flat = np.random.default_rng(4).choice(wide.size, 4000, replace=False)
    _, first = np.unique(wide.ravel()[flat], return_index=True)
    distinct = numbered(np.transpose(np.unravel_index(flat[first][:145], wide.shape)), wide.shape)
    yield ("watershed 2-D, -distance (float64), 143 peaks, mask",
           lambda m: m.watershed(-distance, markers, mask=foreground), "segmentation", image.size)
    yield ("watershed 2-D, gradient (uint8), the same markers",
           lambda m: m.watershed(gradient, markers), "segmentation", image.size)
    yield ("watershed 2-D, gradient (uint8), the same markers, raster ties",
           lambda m: m.watershed(gradient, markers, **raster(m)), "segmentation", image.size)
    yield ("watershed 2-D, uint16, 145 markers of distinct values",
           lambda m: m.watershed(wide, distinct), "segmentation", image.size)
    yield ("peak_local_max 2-D, distance, min_distance 10",
           lambda m: m.peak_local_max(distance, min_distance=10), "feature", image.size)
    yield ("h_maxima 2-D, coins, h 10", lambda m: m.h_maxima(image, 10), "morphology", image.size)
    yield ("local_maxima 2-D, coins", lambda m: m.local_maxima(image), "morphology", image.size)
    yield ("flood 2-D, coins, tolerance 40",
           lambda m: m.flood(image, (500, 600), tolerance=40), "morphology", image.size)
    if skip_3d:
        return
    binary = nuclei()
    objects = scipy_ndimage.label(binary)[0]
    depth = scipy_ndimage.distance_transform_edt(binary)
    seeds = scipy_ndimage.label(numbered(
        feature.peak_local_max(depth, min_distance=5, labels=objects), binary.shape) > 0)[0]
    yield ("peak_local_max 3-D nuclei 160^3, distance, min_distance 5, labels",
           lambda m: m.peak_local_max(depth, min_distance=5, labels=objects), "feature",
           binary.size)
    yield (f"watershed 3-D nuclei 160^3, -distance (float64), {seeds.max()} peaks, mask",
           lambda m: m.watershed(-depth, seeds, mask=binary), "segmentation", binary.size)
    volume = blobs()
    maxima = feature.peak_local_max(volume, min_distance=3)
    volume_markers = numbered(maxima, volume.shape)
    inverted = 255 - volume
    yield (f"watershed 3-D, 255 - blobs (uint8), {len(maxima)} peaks",
           lambda m: m.watershed(inverted, volume_markers), "segmentation", volume.size)
    yield (f"watershed 3-D, 255 - blobs (uint8), {len(maxima)} peaks, raster ties",
           lambda m: m.watershed(inverted, volume_markers, **raster(m)), "segmentation",
           volume.size)
    yield ("peak_local_max 3-D, blobs, min_distance 3",
           lambda m: m.peak_local_max(volume, min_distance=3), "feature", volume.size)
    yield ("local_maxima 3-D, blobs", lambda m: m.local_maxima(volume), "morphology", volume.size)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--skip-3d", action="store_true")
    parser.add_argument("--only", default="", help="only the cases whose name holds this")
    parser.add_argument("--threads", type=int, default=1, help="our watershed's threads")
    options = parser.parse_args()
    peers = {"segmentation": skimage.segmentation, "feature": skimage.feature,
             "morphology": skimage.morphology}
    ours = {"segmentation": types.SimpleNamespace(watershed=functools.partial(
                segmentation.watershed, threads=options.threads)),
            "feature": feature, "morphology": morphology}
    print(f"load before: {os.getloadavg()[0]:.1f}")
    print("| case | scikit-image ns/px | ours ns/px | speed-up | identical to scikit-image |")
    print("|---|---|---|---|---|")
    for name, call, module, pixels in cases(options.skip_3d):
        if options.only not in name:
            continue
        peer_time, expected = median_seconds(lambda: call(peers[module]), options.rounds)
        our_time, actual = median_seconds(lambda: call(ours[module]), options.rounds)
        print(f"| {name} | {peer_time / pixels * 1e9:.1f} | {our_time / pixels * 1e9:.1f} | "
              f"{peer_time / our_time:.1f}x | {same(expected, actual)} |", flush=True)
    opencv_row(options)
    print(f"load after: {os.getloadavg()[0]:.1f}")


def opencv_row(options):
    """cv2.watershed on the 2-D gradient and markers (it floods a colour
    image by its own rules, so only the time compares)."""
    try:
        import cv2
    except ImportError:
        return
    name = "watershed 2-D, gradient (uint8), the same markers: OpenCV cv2.watershed"
    if options.only not in name:
        return
    image = coins()
    foreground = image > 100
    peaks = feature.peak_local_max(scipy_ndimage.distance_transform_edt(foreground),
                                   min_distance=10)
    markers = numbered(peaks, image.shape)
    gradient = scipy_ndimage.morphological_gradient(image, size=3)
    colour = np.ascontiguousarray(np.repeat(gradient[..., None], 3, axis=2))
    cv2.setNumThreads(1)
    peer_time, _ = median_seconds(lambda: cv2.watershed(colour, markers.copy()), options.rounds)
    our_time, _ = median_seconds(
        lambda: segmentation.watershed(gradient, markers, threads=options.threads), options.rounds)
    print(f"| {name} | {peer_time / image.size * 1e9:.1f} (OpenCV) | "
          f"{our_time / image.size * 1e9:.1f} | {peer_time / our_time:.1f}x | — |", flush=True)


if __name__ == "__main__":
    main()
