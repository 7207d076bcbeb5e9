#!/usr/bin/python3
"""Writes every operations benchmark's inputs into DIR, raw, in numpy's C
order (the library's column-major order with the axes reversed):

  coins.u8         scikit-image's coins resized to 1000 x 1200 (bilinear,
                   rounded)
  coins.f32        the same values as float32
  coins_binary.u8  1 where coins is above 100
  volume.u8        256^3 uniform random bytes, seed 10
  blobs.u8         256^3 Gaussian-smoothed noise (sigma 2, seed 10), scaled
                   to 0..255
  blobs_binary.u8  1 where the smoothed noise is above 0
  noise4.u8        1000 x 1200 of values 0 to 3 at random, seed 7: a label
                   image whose regions are mostly single pixels

Usage: make_inputs.py DIR"""
import os
import sys

import numpy as np
from scipy import ndimage
from skimage import data, transform


def write(directory, name, array):
    array.tofile(os.path.join(directory, name))


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    coins = transform.resize(data.coins(), (1000, 1200), order=1, preserve_range=True,
                             anti_aliasing=False)
    coins = np.clip(np.rint(coins), 0, 255).astype(np.uint8)
    write(directory, "coins.u8", coins)
    write(directory, "coins.f32", coins.astype(np.float32))
    write(directory, "coins_binary.u8", (coins > 100).astype(np.uint8))
    rng = np.random.default_rng(10)
    write(directory, "volume.u8", rng.integers(0, 256, (256, 256, 256), dtype=np.uint8))
    noise = np.random.default_rng(10).standard_normal((256, 256, 256)).astype(np.float32)
    smooth = ndimage.gaussian_filter(noise, 2.0)
    write(directory, "blobs_binary.u8", (smooth > 0).astype(np.uint8))
    scaled = (smooth - smooth.min()) / (smooth.max() - smooth.min()) * 255
    write(directory, "blobs.u8", np.rint(scaled).astype(np.uint8))
    write(directory, "noise4.u8",
          np.random.default_rng(7).integers(0, 4, (1000, 1200)).astype(np.uint8))


main()
