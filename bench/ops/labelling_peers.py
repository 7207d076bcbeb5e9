#!/usr/bin/python3
"""Labelling and reconstruction, the Python side: checks
scipy.ndimage.label, skimage.measure.label and
skimage.morphology.reconstruction against the outputs that
zvneighborhood_labelling_bench --write-outputs=OUT left (labels after
numbering both by first occurrence in raster order), then times each one
that matches (median of REPETITIONS calls). Prints one peer_timing.report
line per case and peer; exits 1 if any output differs.
Usage: labelling_peers.py INPUTS OUT REPETITIONS

Reconstruction: seed = image - 40 (clipped at 0), mask = image (an h-dome),
full connectivity; scikit-image returns float64, compared as uint8."""
import math
import os
import sys

import numpy as np
from scipy import ndimage
from skimage import measure, morphology

from peer_timing import median_seconds, report


def first_occurrence_numbering(labels):
    flat = labels.ravel()
    values, first = np.unique(flat, return_index=True)
    order = values[np.argsort(first)]
    order = order[order != 0]
    mapping = np.zeros(int(flat.max()) + 1 if flat.size else 1, np.int64)
    mapping[order] = np.arange(1, order.size + 1)
    return mapping[flat].reshape(labels.shape)


def main():
    directory, outputs, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
    read = lambda name, shape: np.fromfile(os.path.join(directory, name), np.uint8).reshape(shape)
    plane, volume = (1000, 1200), (256, 256, 256)
    coins_binary, coins = read("coins_binary.u8", plane), read("coins.u8", plane)
    blobs_binary, blobs = read("blobs_binary.u8", volume), read("blobs.u8", volume)
    noise4 = read("noise4.u8", plane)
    full2, full3 = np.ones((3, 3), bool), np.ones((3, 3, 3), bool)
    cross3 = ndimage.generate_binary_structure(3, 1)
    h_dome_seed = lambda image: np.clip(image.astype(np.int16) - 40, 0, None).astype(np.uint8)
    failed = False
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
            identical = np.array_equal(first_occurrence_numbering(job()), ours)
            failed |= not identical
            report(name, peer, median_seconds(job, repetitions) if identical else math.nan, identical)
    for name, image in [("reconstruction2d", coins), ("reconstruction3d", blobs)]:
        ours = np.fromfile(os.path.join(outputs, name + ".u8"), np.uint8).reshape(image.shape)
        seed = h_dome_seed(image)
        job = lambda: morphology.reconstruction(seed, image)
        identical = np.array_equal(job().astype(np.uint8), ours)
        failed |= not identical
        report(name, "skimage", median_seconds(job, repetitions) if identical else math.nan, identical)
    sys.exit(1 if failed else 0)


main()
