"""A pytest plugin that puts zvneighborhood.morphology's functions in place of
scikit-image's, in every module of skimage.morphology that holds them, so
that scikit-image's own tests run against ours (test_skimage_own_tests.py)."""

import skimage.morphology
import skimage.morphology.binary
import skimage.morphology.footprints
import skimage.morphology.gray

from zvneighborhood import morphology

SWAPPED = {
    skimage.morphology.gray: ["erosion", "dilation", "opening", "closing", "white_tophat",
                              "black_tophat"],
    skimage.morphology.binary: ["binary_erosion", "binary_dilation", "binary_opening",
                                "binary_closing"],
    skimage.morphology.footprints: ["square", "rectangle", "cube", "diamond", "disk",
                                    "octahedron", "ball", "ellipse", "star"],
}


def pytest_configure(config):
    for module, names in SWAPPED.items():
        for name in names:
            ours = getattr(morphology, name)
            setattr(module, name, ours)
            if hasattr(skimage.morphology, name):
                setattr(skimage.morphology, name, ours)
