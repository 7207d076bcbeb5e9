#!/usr/bin/python3
"""Labelling and reconstruction benchmark, the Python side.

  labelling_peers.py inputs DIR
      writes the inputs, raw, numpy's C order: coins_binary.u8 (scikit-image's
      coins resized to 1000 x 1200 with nearest-neighbour sampling, 1 where
      above 100), coins.u8 (the resized grey image), blobs_binary.u8 (256^3:
      Gaussian-smoothed noise, sigma 2, seed 10, 1 where above 0) and
      blobs.u8 (the smoothed noise scaled to 0..255), noise4.u8 (1000 x 1200
      of values 0 to 3 at random, seed 7: a label image whose regions are
      mostly single pixels).
  labelling_peers.py peers DIR OUT REPETITIONS
      checks scipy.ndimage.label, skimage.measure.label and
      skimage.morphology.reconstruction against the outputs that
      zvneighborhood_labelling_bench --write-outputs=OUT left (labels after
      numbering both by first occurrence in raster order), then times them:
      one line per case, the peer's best time in ms and ns per pixel.

Reconstruction: seed = image - 40 (clipped at 0), mask = image (an h-dome),
full connectivity; scikit-image returns float64, compared as uint8."""
import os
import sys
import time

import numpy as np
from scipy import ndimage
from skimage import data, measure, morphology, transform


def write_inputs(directory):
    os.makedirs(directory, exist_ok=True)
    coins = transform.resize(data.coins(), (1000, 1200), order=0, preserve_range=True,
                             anti_aliasing=False).astype(np.uint8)
    coins.tofile(os.path.join(directory, "coins.u8"))
    (coins > 100).astype(np.uint8).tofile(os.path.join(directory, "coins_binary.u8"))
    noise = np.random.default_rng(10).standard_normal((256, 256, 256)).astype(np.float32)
    smooth = ndimage.gaussian_filter(noise, 2.0)
    (smooth > 0).astype(np.uint8).tofile(os.path.join(directory, "blobs_binary.u8"))
    scaled = (smooth - smooth.min()) / (smooth.max() - smooth.min()) * 255
    np.rint(scaled).astype(np.uint8).tofile(os.path.join(directory, "blobs.u8"))
    noise4 = np.random.default_rng(7).integers(0, 4, (1000, 1200)).astype(np.uint8)
    noise4.tofile(os.path.join(directory, "noise4.u8"))


def first_occurrence_numbering(labels):
    flat = labels.ravel()
    values, first = np.unique(flat, return_index=True)
    order = values[np.argsort(first)]
    order = order[order != 0]
    mapping = np.zeros(int(flat.max()) + 1 if flat.size else 1, np.int64)
    mapping[order] = np.arange(1, order.size + 1)
    return mapping[flat].reshape(labels.shape)


def best_time(job, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        job()
        best = min(best, time.perf_counter() - start)
    return best


def peers(directory, outputs, repetitions):
    read = lambda name, shape: np.fromfile(os.path.join(directory, name), np.uint8).reshape(shape)
    plane, volume = (1000, 1200), (256, 256, 256)
    coins_binary, coins = read("coins_binary.u8", plane), read("coins.u8", plane)
    blobs_binary, blobs = read("blobs_binary.u8", volume), read("blobs.u8", volume)
    noise4 = read("noise4.u8", plane)
    full2, full3 = np.ones((3, 3), bool), np.ones((3, 3, 3), bool)
    cross3 = ndimage.generate_binary_structure(3, 1)
    h_dome_seed = lambda image: np.clip(image.astype(np.int16) - 40, 0, None).astype(np.uint8)
    label_cases = [
        ("label2d_8", coins_binary, full2, 2),
        ("label3d_6", blobs_binary, cross3, 1),
        ("label3d_26", blobs_binary, full3, 3),
        ("regions2d_8", noise4, None, 2),
    ]
    for name, image, structure, connectivity in label_cases:
        ours = np.fromfile(os.path.join(outputs, name + ".i32"), np.int32).reshape(image.shape)
        ours = first_occurrence_numbering(ours)
        jobs = [("skimage", lambda: measure.label(image, connectivity=connectivity))]
        if structure is not None:  # a binary image, which scipy labels too
            jobs.insert(0, ("scipy", lambda: ndimage.label(image, structure)[0]))
        for peer, job in jobs:
            if not np.array_equal(first_occurrence_numbering(job()), ours):
                sys.exit(f"{name}: {peer}'s labels differ from ours")
            seconds = best_time(job, repetitions)
            print(f"{name}/{peer} {seconds * 1e3:.2f} ms {seconds * 1e9 / image.size:.2f} ns/pixel")
    for name, image in [("reconstruction2d", coins), ("reconstruction3d", blobs)]:
        ours = np.fromfile(os.path.join(outputs, name + ".u8"), np.uint8).reshape(image.shape)
        seed = h_dome_seed(image)
        job = lambda: morphology.reconstruction(seed, image)
        if not np.array_equal(job().astype(np.uint8), ours):
            sys.exit(f"{name}: scikit-image's reconstruction differs from ours")
        seconds = best_time(job, max(1, repetitions // 2))
        print(f"{name}/skimage {seconds * 1e3:.2f} ms {seconds * 1e9 / image.size:.2f} ns/pixel")


if __name__ == "__main__":
    if sys.argv[1] == "inputs":
        write_inputs(sys.argv[2])
    else:
        peers(sys.argv[2], sys.argv[3], int(sys.argv[4]))
