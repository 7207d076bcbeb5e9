"""A pytest plugin that puts this package's functions in place of
scikit-image's before a peer's own test file imports them, so that the
peer's tests run against ours (test_peer_suites.py loads it)."""

import skimage.morphology
import skimage.morphology._flood_fill
import skimage.morphology.extrema
import skimage.segmentation._watershed

from zvneighborhood import morphology, segmentation

SWAPS = [
    (skimage.segmentation._watershed, "watershed", segmentation.watershed),
    (skimage.morphology.extrema, "local_maxima", morphology.local_maxima),
    (skimage.morphology.extrema, "local_minima", morphology.local_minima),
    (skimage.morphology.extrema, "h_maxima", morphology.h_maxima),
    (skimage.morphology.extrema, "h_minima", morphology.h_minima),
    (skimage.morphology, "flood", morphology.flood),
    (skimage.morphology, "flood_fill", morphology.flood_fill),
    (skimage.morphology._flood_fill, "flood", morphology.flood),
    (skimage.morphology._flood_fill, "flood_fill", morphology.flood_fill),
    (skimage.morphology, "remove_small_objects", morphology.remove_small_objects),
    (skimage.morphology, "remove_small_holes", morphology.remove_small_holes),
]

for module, name, ours in SWAPS:
    setattr(module, name, ours)

import skimage.feature.peak  # noqa: E402

from zvneighborhood import feature  # noqa: E402

skimage.feature.peak.peak_local_max = feature.peak_local_max
