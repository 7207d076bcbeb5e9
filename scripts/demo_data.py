"""Writes the demo's inputs into a folder: scikit-image's coins photograph
(coins.png), a seed for reconstructing its bright domes (coins-seed.png),
and a 3-D stack made from the same photograph (relief.tif): plane z keeps
the pixels at least as bright as a level that rises with z, so each coin
becomes a mound whose height follows its brightness."""

import sys

import numpy as np
import skimage.data
import tifffile
from PIL import Image

DOME_HEIGHT = 40
RELIEF_PLANES = 48


def relief(image, planes):
    levels = np.linspace(image.min(), image.max(), planes + 2)[1:-1].astype(image.dtype)
    return np.where(image[None] >= levels[:, None, None], image[None], 0).astype(image.dtype)


def main(folder):
    coins = skimage.data.coins()
    Image.fromarray(coins).save(f"{folder}/coins.png")
    seed = np.clip(coins.astype(np.int16) - DOME_HEIGHT, 0, None).astype(np.uint8)
    Image.fromarray(seed).save(f"{folder}/coins-seed.png")
    tifffile.imwrite(f"{folder}/relief.tif", relief(coins, RELIEF_PLANES))


if __name__ == "__main__":
    main(sys.argv[1])
