#!/usr/bin/python3
"""Writes the benchmark's inputs into DIR, raw, in numpy's C order:
coins.u8 (scikit-image's coins, resized to 1000 x 1200 with bilinear
interpolation), coins.f32 (the same values as float32) and volume.u8 (256^3
uniform random bytes, seed 10). Usage: make_inputs.py DIR"""
import os
import sys

import numpy as np
from skimage import data, transform

directory = sys.argv[1]
os.makedirs(directory, exist_ok=True)
coins = transform.resize(data.coins(), (1000, 1200), order=1, preserve_range=True,
                         anti_aliasing=False)
coins = np.clip(np.rint(coins), 0, 255).astype(np.uint8)
coins.tofile(os.path.join(directory, "coins.u8"))
coins.astype(np.float32).tofile(os.path.join(directory, "coins.f32"))
rng = np.random.default_rng(10)
rng.integers(0, 256, (256, 256, 256), dtype=np.uint8).tofile(os.path.join(directory, "volume.u8"))
