"""A pytest plugin that puts zvneighborhood's measurements in place of
scipy.ndimage's and scikit-image's, so that their own test files run
against ours."""

import scipy.ndimage

from zvneighborhood import ndimage as ours

SWAPPED = ["sum_labels", "sum", "mean", "variance", "standard_deviation", "minimum", "maximum",
           "median", "minimum_position", "maximum_position", "extrema", "center_of_mass",
           "histogram", "find_objects", "value_indices", "labeled_comprehension"]

for name in SWAPPED:
    setattr(scipy.ndimage, name, getattr(ours, name))

import skimage.measure  # noqa: E402
import skimage.measure._regionprops  # noqa: E402

from zvneighborhood import measure as ours_measure  # noqa: E402

skimage.measure.regionprops_table = ours_measure.regionprops_table
skimage.measure._regionprops.regionprops_table = ours_measure.regionprops_table
skimage.measure.euler_number = ours_measure.euler_number
skimage.measure._regionprops.euler_number = ours_measure.euler_number

import skimage.segmentation._expand_labels  # noqa: E402

from zvneighborhood import segmentation as ours_segmentation  # noqa: E402

skimage.segmentation._expand_labels.expand_labels = ours_segmentation.expand_labels
