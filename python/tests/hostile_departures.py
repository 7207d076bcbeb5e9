"""Where the hostile calls of hostile_cases may end otherwise than the
peer's: the peer's own crashes, the calls no side finishes, and each of our
answers that departs from the peer's, with the reason."""

import numpy as np

from hostile_cases import BINARY, HOSTILE, LABEL_STATISTICS, _Fresh, _image


def _cases_of_array_input():
    """The cases whose image is an array of other than one element."""
    for case, required, change, _ in HOSTILE:
        call = {"input": _image()}
        change(call)
        given = call["input"]
        given = given.build(None) if isinstance(given, _Fresh) else given
        if required == {"input"} and np.ndim(given) and np.size(given) != 1:
            yield case


# (function, case) where the peer itself crashes the interpreter: ours is
# only asked not to.
PEER_CRASHES = frozenset([
    # scipy's erosion reads its structure at an unchecked origin
    ("ndimage.binary_erosion", "origin before the footprint"),
    ("ndimage.binary_opening", "origin before the footprint"),
    # scipy divides by zero (SIGFPE) on 0-d images and structures
    *((name, case)
      for name in ["ndimage.binary_propagation", "ndimage.binary_fill_holes",
                   "ndimage.iterate_structure"]
      for case in ["0-d input", "0-d integer input", "Python float input"]),
    # scikit-image takes the range of 2**62 pixels first (for hours)
    *((f"morphology.{name}", case) for name in ["h_maxima", "h_minima"]
      for case in ["as_strided shape past memory", "broadcast shape past memory"]),
    # scikit-image's reconstruction of a masked array's shifted image writes
    # outside its buffers
    *((f"morphology.{name}", "masked array input") for name in ["h_maxima", "h_minima"]),
    # scikit-image takes the minimum of 2**62 pixels first (for hours)
    *(("feature.peak_local_max", case)
      for case in ["as_strided shape past memory", "broadcast shape past memory"]),
    # scikit-image corrupts the heap on NaN (h-extrema reconstruct, and make
    # NaN of infinities)
    # scipy's value_indices of uint64 values past int64 ends in SIGSEGV
    ("ndimage.value_indices", "uint64 extremes"),
    *((name, case)
      for name in ["morphology.reconstruction", "morphology.h_maxima", "morphology.h_minima"]
      for case in ["NaN", "NaN and infinities", "all NaN", "float32 NaN", "infinities"]
      if name != "morphology.reconstruction" or case != "infinities"),
])

# (function, case) that no implementation can finish: the answer takes
# every one of 2**62 pixels through zero strides, so neither side is run
# (scikit-image's euler_number fails at once, for want of memory for a
# padded copy; ours would count the windows for hours).
NEITHER_FINISHES = frozenset(
    (name, case) for name in ["ndimage.value_indices", "measure.regionprops_table",
                              "ndimage.find_objects", "segmentation.relabel_sequential",
                              "measure.regionprops", "measure.euler_number"]
    for case in ["as_strided shape past memory", "broadcast shape past memory"])

POSITIONS = ["ndimage.minimum_position", "ndimage.maximum_position", "ndimage.extrema"]
# (function, case) -> why our answer departs from the peer's.
DEPARTURES = {
    **{("filters.threshold_otsu", case): "scikit-image reads image.ndim before making an array"
       for case in ["Python float input", "list input"]},
    ("filters.threshold_otsu", "uint64 extremes"):
        "scikit-image cannot bincount uint64 and fails; ours gives the threshold",
    ("filters.threshold_otsu", "float16"):
        "numpy's float16 bin arithmetic is not built: NotImplementedError",
    **{("filters.threshold_otsu", case): "values other than bool, integer and real (float16 to "
       "float64) are refused (TypeError), where numpy's histogram takes some"
       for case in ["long double", "complex", "object", "datetime"]},
    **{("ndimage.histogram", case): "values other than bool, integer and real (float16 to "
       "float64) are refused (TypeError), where numpy's histogram takes some"
       for case in ["long double", "complex", "object", "string"]},
    **{(name, case): "scipy numbers the positions of a broadcast 0-d input by its own size"
       for name in POSITIONS + ["ndimage.center_of_mass"]
       for case in ["0-d input", "0-d integer input", "Python float input"]},
    **{("ndimage.center_of_mass", case): "scipy's center_of_mass reads input.shape before making an array"
       for case in ["list input", "Python float input"]},
    **{(name, case): "of equal extremes ours gives the first position, scipy's unstable sort any"
       for name in POSITIONS for case in ["bool", "zero strides"]},
    **{(f"ndimage.{name}", "masked array input"): "a masked array is read as its data"
       for name in LABEL_STATISTICS},
    **{(f"ndimage.{name}", case): "complex, object and long double values are refused (TypeError)"
       for name in LABEL_STATISTICS for case in ["complex", "object", "long double"]},
    **{("ndimage.center_of_mass", case): "the same NaN centres: tuples of NaN never compare equal"
       for case in ["NaN", "NaN and infinities", "infinities", "float32 NaN", "uint64 extremes",
                    "all NaN"]},
    **{(name, "all NaN"): "of equal extremes ours gives the first position, scipy's unstable sort any"
       for name in POSITIONS},
    **{(name, case): "string and datetime values are refused (TypeError), not sorted"
       for name in POSITIONS + ["ndimage.minimum", "ndimage.maximum", "ndimage.median"]
       for case in ["string", "datetime"]},
    **{("ndimage.median", case): "scipy's median of a label no pixel has is the least value of all"
       for case in ["0-d input", "0-d integer input", "Python float input"]},
    **{(name, "uint64 extremes"): "scipy takes uint64 through double: 2**64 - 1 comes back as 0"
       for name in ["ndimage.grey_dilation", "ndimage.grey_closing", "ndimage.black_tophat",
                    "ndimage.morphological_gradient", "ndimage.maximum_filter"]},
    **{(name, "list input"): "scipy's top-hats read input.dtype before making an array of it"
       for name in ["ndimage.white_tophat", "ndimage.black_tophat"]},
    **{(name, case): "scipy's binary morphology indexes its structure at the origin unchecked"
       for name in (f"ndimage.{name}" for name in BINARY)
       for case in ["origin past the footprint", "origin before the footprint", "fractional origin",
                    "origin past int64"]},
    **{("ndimage.label", case): "scipy's label refuses big-endian arrays"
       for case in ["big-endian float64", "big-endian int32", "output array big-endian"]},
    ("ndimage.label", "output array read-only"): "scipy's label writes into read-only outputs",
    **{(name, case): "NaN: scipy's selection gives an order-dependent answer"
       for name in ["ndimage.rank_filter", "ndimage.median_filter", "ndimage.percentile_filter"]
       for case in ["NaN", "NaN and infinities", "float32 NaN", "NaN cval"]},
    **{(name, "uint64 extremes"): "scipy takes uint64 through double: 2**64 - 1 comes back as 0"
       for name in ["ndimage.median_filter", "ndimage.percentile_filter"]},
    **{(f"ndimage.{name}", case): "NaN: scipy's minimum and maximum depend on the visiting order"
       for name in ["minimum_filter", "maximum_filter", "grey_erosion", "grey_dilation",
                    "grey_opening", "grey_closing", "white_tophat", "black_tophat",
                    "morphological_gradient"]
       for case in ["NaN", "NaN and infinities", "float32 NaN", "NaN cval",
                    "structure of NaN and infinities"]},
    **{(f"morphology.{name}", "0-d footprint"):
       "scipy indexes a 0-d structure (IndexError); ours refuses it as of another dimension"
       for name in ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing"]},
    **{(f"morphology.{name}", case): "NaN: scipy's minimum and maximum depend on the visiting order"
       for name in ["erosion", "dilation", "opening", "closing", "white_tophat", "black_tophat"]
       for case in ["NaN", "NaN and infinities", "float32 NaN"]},
    **{(f"morphology.{name}", "uint64 extremes"):
       "scipy takes uint64 through double: 2**64 - 1 comes back as 0"
       for name in ["dilation", "closing", "black_tophat"]},
    ("morphology.white_tophat", "list input"):
        "scipy's top-hat reads input.dtype before making an array of it",
    ("morphology.white_tophat", "string"):
        "scipy's top-hat into a string output raises TypeError, its opening of strings "
        "RuntimeError; ours raises RuntimeError as every grey function does",
    **{(name, "uint64 extremes"): "scipy takes uint64 through double: 2**64 - 1 comes back as 0"
       for name in ["ndimage.minimum_filter1d", "ndimage.maximum_filter1d"]},
    **{(name, case): "NaN: scipy's running extreme gives an order-dependent answer"
       for name in ["ndimage.minimum_filter1d", "ndimage.maximum_filter1d"]
       for case in ["NaN", "NaN and infinities", "float32 NaN", "NaN cval"]},
    **{(name, "uint64 extremes"): "scipy's one-axis sums cast a sum below -2**63 into uint64 "
                                  "as 2**63, its n-dimensional ones modulo 2**64, as ours do"
       for name in ["ndimage.correlate1d", "ndimage.convolve1d"]},
    **{("morphology.reconstruction", case): "scikit-image fails on empty images; ours returns them"
       for case in ["empty input", "a size-0 axis", "size-0 axes of huge extents"]},
    ("ndimage.watershed_ift", "negative markers"):
        "scipy's neighbours wrap from a row's end to the next row's start: a column closed in "
        "by markers -1 takes -2 from the row above; ours keeps neighbours inside the image",
    ("ndimage.watershed_ift", "markers past int32"):
        "scipy takes markers through int32: every pixel comes back -2**31; ours keeps them",
    **{("ndimage.value_indices", case): "scipy reads arr.dtype before making an array of it "
       "(AttributeError); ours makes it and refuses values other than integers (ValueError)"
       for case in ["Python float input", "list input"]},
    ("ndimage.value_indices", "big-endian int32"):
        "scipy reads big-endian values as native ones: its keys come back byte-swapped",
    **{(name, case): "scikit-image reads label_image.ndim before making an array "
       "(AttributeError); ours makes it and refuses what it cannot measure (TypeError)"
       for name in ["measure.regionprops_table", "measure.regionprops"]
       for case in ["Python float input", "list input"]},
    ("measure.regionprops_table", "size-0 axes of huge extents"):
        "scikit-image takes the maximum of an empty image and fails; ours gives the empty table",
    **{(name, "uint64 extremes"): "scikit-image cannot index a label past int64 (OverflowError); "
       "ours measures it" for name in ["measure.regionprops_table", "measure.regionprops"]},
    ("segmentation.watershed", "size-0 axes of huge extents"):
        "scikit-image pads an empty image into memory it cannot have; ours returns it",
    **{(f"morphology.{name}", case): "scikit-image's Cython fails on 0-d and big-endian "
       "arrays (and local_minima on lists); ours computes them"
       for name in ["local_maxima", "local_minima"]
       for case in ["0-d input", "0-d integer input", "Python float input", "big-endian float64",
                    "big-endian int32"] + (["list input"] if name == "local_minima" else [])},
    **{(f"morphology.{name}", case): "scikit-image's Cython refuses big-endian arrays; ours "
       "computes them"
       for name in ["flood", "flood_fill"] for case in ["big-endian float64", "big-endian int32"]},
    **{(f"ndimage.{name}", case): "no background: ours give inf or -1, scipy a phantom element's "
       "distance (edt), 1.34e154 (bf) or a TypeError for 0-d (cdt)"
       for name in ["distance_transform_edt", "distance_transform_cdt", "distance_transform_bf"]
       for case in ["0-d input", "0-d integer input", "Python float input", "all NaN"]},
    ("ndimage.distance_transform_edt", "size-0 axes of huge extents"):
        "scipy runs out of memory on an empty image; ours returns it",
    **{("ndimage.distance_transform_bf", case): "scipy's bf compares such input with 0 as a "
       "whole, gets one bool and fails on it"
       for case in ["as_strided shape past memory", "broadcast shape past memory", "string",
                    "datetime"]},
    ("ndimage.find_objects", "uint64 extremes"):
        "scipy fails to make a list of 2**64 - 1 boxes (OverflowError), ours to count them "
        "(ValueError)",
    ("ndimage.find_objects", "object"): "object labels are refused (TypeError) as by every "
                                        "measurement, where scipy's find_objects raises RuntimeError",
    **{("ndimage.generate_binary_structure", case): "the rank is taken as a whole number "
       "(TypeError), where scipy computes with an array in its place"
       for case in ["empty input", "size-0 axes of huge extents"]},
    **{(f"morphology.{name}", "0-d integer input"): "a negative radius is refused (ValueError), "
       "where scikit-image's grid of -7 samples comes back 7 wide"
       for name in ["ball", "octahedron"]},
    **{(f"morphology.{name}", case): "an array radius is refused (TypeError), where "
       "scikit-image's grid fails on it (AttributeError)"
       for name in ["ball", "octahedron"] for case in _cases_of_array_input()},
    **{("morphology.remove_small_holes", case): "a 0-d image is answered as an image of one "
       "pixel, where scikit-image fails to index it (IndexError)"
       for case in ["0-d input", "0-d integer input"]},
    ("morphology.remove_small_objects", "uint64 extremes"):
        "scikit-image cannot label uint64 (TypeError); ours labels it",
    **{("segmentation.clear_border", case): "labels other than bool, integers, float32 and "
       "float64 are refused (TypeError), where scikit-image labels a copy of them"
       for case in ["float16", "long double", "complex", "object", "datetime"]},
    **{("segmentation.clear_border", case): "scikit-image raises a tuple here, which Python "
       "refuses (TypeError); ours raises the ValueError it meant"
       for case in ["mask of the wrong shape", "0-d mask"]},
    ("segmentation.find_boundaries", "masked array input"): "a masked array is read as its data",
    ("segmentation.find_boundaries", "uint64 extremes"):
        "scipy takes uint64 through double: 2**64 - 1 and 2**63 compare equal to their neighbours",
    ("segmentation.find_boundaries", "string"): "string labels are refused (TypeError), where "
                                                "scipy raises RuntimeError",
    ("segmentation.expand_labels", "Python float input"):
        "scikit-image indexes the float (TypeError); ours makes a 0-d array of it and refuses "
        "that as scikit-image refuses one (IndexError)",
    ("segmentation.expand_labels", "list input"): "scikit-image indexes a list as an array "
                                                  "(TypeError); ours makes an array of it",
    ("segmentation.expand_labels", "size-0 axes of huge extents"):
        "scikit-image runs out of memory on an empty image; ours returns it",
    **{("segmentation.expand_labels", case): "labels other than bool, integer and real (float16 "
       "to float64) are refused (TypeError)"
       for case in ["long double", "complex", "object", "string", "datetime"]},
    ("measure.regionprops", "size-0 axes of huge extents"):
        "scikit-image takes the maximum of an empty image and fails; ours gives no regions",
    **{("measure.euler_number", case): "an image of neither 2 nor 3 dimensions is refused "
       "(ValueError), where scikit-image fails on it (RuntimeError, AttributeError)"
       for case in ["0-d input", "0-d integer input", "rank 1 input", "Python float input"]},
    ("measure.euler_number", "list input"): "scikit-image compares a list with 0 (TypeError); "
                                            "ours makes an array of it",
    ("measure.euler_number", "size-0 axes of huge extents"):
        "scikit-image pads an empty image into memory it cannot have; ours gives 0 at once",
}
