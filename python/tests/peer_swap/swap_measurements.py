"""A pytest plugin that puts zvneighborhood's measurements in place of
scipy.ndimage's, so that scipy's own test file runs against ours."""

import scipy.ndimage

from zvneighborhood import ndimage as ours

SWAPPED = ["sum_labels", "sum", "mean", "variance", "standard_deviation", "minimum", "maximum",
           "median", "minimum_position", "maximum_position", "extrema", "center_of_mass",
           "histogram", "find_objects", "value_indices", "labeled_comprehension"]

for name in SWAPPED:
    setattr(scipy.ndimage, name, getattr(ours, name))
