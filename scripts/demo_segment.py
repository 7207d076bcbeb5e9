"""The demo's segmentation beside the peers: runs segment on an image with
our functions (1 thread and every core) and with scipy's and scikit-image's,
prints each step's milliseconds and whether its result is identical (labels
equal, table within 1e-12), and exits with status 1 when one is not.
Writes the 3-D nuclei volume first when asked (``--write-nuclei PATH``)."""

import argparse
import os
import sys

import numpy as np
import tifffile
from PIL import Image

from zvneighborhood.segmentation import SegmentationSettings, segment
from zvneighborhood.segmentation._pipeline import STEPS
from zvneighborhood.segmentation._pipeline_peers import PeerToolkit
from zvneighborhood.segmentation._synthetic import nuclei

#: The demo's images and the settings it segments them with.
IMAGES = {
    "coins": SegmentationSettings(sigma=2, min_size=100, min_distance=10),
    "nuclei": SegmentationSettings(sigma=1, min_size=30, min_distance=4),
}
NUCLEI = dict(shape=(96, 128, 128), count=300, radius=7, seed=23)


def _identical(ours, theirs):
    if ours.threshold != theirs.threshold or not np.array_equal(ours.labels, theirs.labels):
        return False
    return list(ours.table) == list(theirs.table) and all(
        np.allclose(ours.table[name], theirs.table[name], rtol=1e-12, atol=0)
        for name in ours.table)


def compare(name, image):
    settings = IMAGES[name]
    runs = {"ours 1": segment(image, settings, threads=1),
            f"ours {os.cpu_count()}": segment(image, settings, threads=0),
            "peers": segment(image, settings, toolkit=PeerToolkit())}
    same = _identical(runs["ours 1"], runs["peers"])
    print(f"== {name} {' x '.join(map(str, image.shape))}: threshold "
          f"{runs['ours 1'].threshold:g}, {int(runs['ours 1'].labels.max())} objects, "
          f"identical to the peers: {'yes' if same else 'NO'}")
    print(f"{'step':<24}" + "".join(f"{column + ' (ms)':>16}" for column in runs))
    for step in STEPS:
        if step in runs["peers"].timings:
            print(f"{step:<24}" + "".join(f"{run.timings[step] * 1000:>16.1f}"
                                          for run in runs.values()))
    totals = [sum(run.timings.values()) for run in runs.values()]
    print(f"{'total':<24}" + "".join(f"{total * 1000:>16.1f}" for total in totals) +
          f"   {totals[2] / totals[0]:.1f}x and {totals[2] / totals[1]:.1f}x faster")
    return same


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--write-nuclei", action="store_true")
    arguments = parser.parse_args()
    nuclei_path = os.path.join(arguments.folder, "nuclei.tif")
    if arguments.write_nuclei:
        tifffile.imwrite(nuclei_path, nuclei(**NUCLEI))
        return 0
    coins = np.asarray(Image.open(os.path.join(arguments.folder, "coins.png")))
    agree = compare("coins", coins)
    agree = compare("nuclei", tifffile.imread(nuclei_path)) and agree
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
