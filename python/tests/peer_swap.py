"""The peers' own test files with this package's functions in their place.

A pytest plugin (``-p peer_swap``): before the peer's test files import
anything, it puts ours in place of the peer's functions in the modules
that the chosen suite's SWAPS row names (where the peer's tests or its own
functions fetch them), the suite chosen by the environment variable
ZVNEIGHBORHOOD_PEER_SWAP. run_peer_tests runs a peer's test files so."""

import importlib
import os
import pathlib
import subprocess
import sys


import zvneighborhood.ndimage

SUITE_VARIABLE = "ZVNEIGHBORHOOD_PEER_SWAP"
FOOTPRINTS = ["square", "rectangle", "cube", "diamond", "disk", "octahedron", "ball", "ellipse", "star"]
EXTREMA = ["local_maxima", "local_minima", "h_maxima", "h_minima"]

# suite -> (our module, the peer's modules to swap into, the names)
SWAPS = {
    "scipy.ndimage": [("ndimage", ["scipy.ndimage"], zvneighborhood.ndimage.__all__)],
    "scikit-image region growing": [
        ("segmentation", ["skimage.segmentation._watershed"], ["watershed"]),
        ("morphology", ["skimage.morphology.extrema"], EXTREMA),
        ("morphology", ["skimage.morphology", "skimage.morphology._flood_fill"], ["flood", "flood_fill"]),
        ("morphology", ["skimage.morphology", "skimage.morphology.misc"],
         ["remove_small_objects", "remove_small_holes"]),
        ("feature", ["skimage.feature.peak"], ["peak_local_max"]),
    ],
    "scikit-image morphology": [
        ("morphology", ["skimage.morphology.gray", "skimage.morphology"],
         ["erosion", "dilation", "opening", "closing", "white_tophat", "black_tophat"]),
        ("morphology", ["skimage.morphology.binary", "skimage.morphology"],
         ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing"]),
        ("morphology", ["skimage.morphology.footprints", "skimage.morphology"], FOOTPRINTS),
    ],
    "measurements": [
        ("ndimage", ["scipy.ndimage"],
         ["sum_labels", "sum", "mean", "variance", "standard_deviation", "minimum", "maximum", "median",
          "minimum_position", "maximum_position", "extrema", "center_of_mass", "histogram",
          "find_objects", "value_indices", "labeled_comprehension"]),
        ("measure", ["skimage.measure", "skimage.measure._regionprops"],
         ["regionprops_table", "euler_number"]),
        ("segmentation", ["skimage.segmentation._expand_labels"], ["expand_labels"]),
    ],
}


def swap(suite):
    for ours_name, peer_names, names in SWAPS[suite]:
        ours = importlib.import_module(f"zvneighborhood.{ours_name}")
        for peer_name in peer_names:
            peer = importlib.import_module(peer_name)
            for name in names:
                if hasattr(peer, name):
                    setattr(peer, name, getattr(ours, name))


def run_peer_tests(suite, paths, *arguments, cwd=None):
    """pytest over the peer's test files with suite's functions ours: the
    completed process."""
    here = pathlib.Path(__file__).parent
    environment = dict(os.environ, **{SUITE_VARIABLE: suite})
    environment["PYTHONPATH"] = os.pathsep.join(
        [str(here), *(os.path.abspath(entry) for entry in sys.path if entry)])
    return subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "peer_swap",
         *map(str, paths), *arguments],
        env=environment, capture_output=True, text=True, cwd=cwd or here, timeout=900)


if SUITE_VARIABLE in os.environ:
    swap(os.environ[SUITE_VARIABLE])
