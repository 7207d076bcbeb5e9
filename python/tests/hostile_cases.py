"""Tables of the drop-in functions and of hostile calls to them.

FUNCTIONS has a row per drop-in: its name in this package, the peer it
replaces and the arguments of an ordinary call. HOSTILE has a row per hostile
change to that call; a row applies to every function whose peer takes the
arguments it changes, so a new drop-in is covered by adding its row. Where a
call may end otherwise than the peer's is in hostile_departures.py."""

import importlib
import inspect

import numpy as np

FOOTPRINT = np.array([[1, 0, 1], [1, 1, 0]], bool)
WEIGHTS = np.array([[0.5, -1.0], [2.0, 0.25], [0.0, 1.5]])

GREY = ["grey_erosion", "grey_dilation", "grey_opening", "grey_closing", "white_tophat",
        "black_tophat", "morphological_gradient", "minimum_filter", "maximum_filter"]
SUMS = ["correlate", "convolve"]

def _labels_of(image):
    """Labels 0 to 3 over an image's shape (over 5 x 6 for images past
    memory, which then fail to broadcast)."""
    shape = np.shape(image)
    if np.prod(shape, dtype=float) > 1e6:
        shape = (5, 6)
    return np.random.default_rng(8).integers(0, 4, shape)


LABEL_STATISTICS = ["sum_labels", "mean", "variance", "standard_deviation", "minimum", "maximum",
                    "median", "minimum_position", "maximum_position", "extrema", "center_of_mass"]
SUMMED = {"sum_labels", "mean", "variance", "standard_deviation", "center_of_mass"}
BINARY = ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing",
          "binary_propagation", "binary_fill_holes"]


class Row:
    """A drop-in: ours and the peer by module and name (peer_module None:
    ours alone, asked only to answer or raise), the arguments of an ordinary
    call besides the image, the image's keyword, whether float results are
    compared within rounding (sums) rather than exactly, what it makes of
    the table's float64 image (own_image; None: takes it as it is), and
    what makes either side's result comparable (result; None: compared as
    it is)."""

    def __init__(self, module, name, peer_module, arguments, image="input", rounded=False,
                 own_image=None, result=None):
        self.ours = getattr(importlib.import_module(f"zvneighborhood.{module}"), name)
        self.peer = getattr(importlib.import_module(peer_module), name) if peer_module else None
        self.arguments = arguments
        self.image = image
        self.rounded = rounded
        self.own_image = own_image
        self.result = result

    def comparable(self, result):
        return self.result(result) if self.result else result


def _label_image(image):
    """Labels 0 to 4 of the table's image, for the functions of label images."""
    return (np.abs(image).astype(np.int64) % 5).astype(np.int32)


def _grey_levels(image):
    """The table's image as the uint8 levels that watershed_ift takes."""
    return (np.asarray(image).astype(np.int64) % 256).astype(np.uint8)


def _binary_image(image):
    """The table's image as the masks that the functions of masks take."""
    return np.asarray(image) > 0


def _footprint_size(image):
    """The footprints' ordinary size in place of the table's image."""
    return 3


def _maps(relabelled):
    """relabel_sequential's answer with its maps as arrays: either side's
    map is its own class."""
    image, forward, inverse = relabelled
    return image, forward.in_values, forward.out_values, inverse.in_values, inverse.out_values


def _properties(regions):
    """regionprops' region objects as arrays of some of their properties:
    either side's objects are its own class."""
    return (np.array([region.label for region in regions]),
            np.array([region.area for region in regions]),
            np.array([region.bbox for region in regions]),
            np.array([region.centroid for region in regions]))


def _segmentation(found):
    """The pipeline's answer without its timings."""
    return found.labels, found.table, found.threshold


def _ndimage(name, arguments, rounded=False):
    return f"ndimage.{name}", Row("ndimage", name, "scipy.ndimage", arguments, rounded=rounded)


FUNCTIONS = dict([
    *(_ndimage(name, {"footprint": FOOTPRINT}) for name in GREY),
    *(_ndimage(name, {"weights": WEIGHTS}, rounded=True) for name in SUMS),
    *(_ndimage(name, {}) for name in BINARY),
    _ndimage("label", {}),
    *(_ndimage(name, {"labels": _labels_of, "index": [1, 2, 3]}, rounded=name in SUMMED)
      for name in LABEL_STATISTICS),
    _ndimage("distance_transform_edt", {}),
    _ndimage("distance_transform_cdt", {}),
    _ndimage("distance_transform_bf", {}),
    _ndimage("rank_filter", {"rank": 1, "footprint": FOOTPRINT}),
    _ndimage("median_filter", {"footprint": FOOTPRINT}),
    _ndimage("percentile_filter", {"percentile": 75, "footprint": FOOTPRINT}),
    *(_ndimage(name, {"weights": [0.5, -1.0, 2.0]}) for name in ["correlate1d", "convolve1d"]),
    *(_ndimage(name, {"size": 3}) for name in ["uniform_filter1d", "uniform_filter",
                                               "minimum_filter1d", "maximum_filter1d"]),
    *(_ndimage(name, {"sigma": 1.5}) for name in ["gaussian_filter1d", "gaussian_filter",
                                                  "gaussian_laplace",
                                                  "gaussian_gradient_magnitude"]),
    *(_ndimage(name, {}) for name in ["sobel", "prewitt", "laplace"]),
    ("ndimage.iterate_structure",
     Row("ndimage", "iterate_structure", "scipy.ndimage", {"iterations": 3}, image="structure")),
    ("measure.label", Row("measure", "label", "skimage.measure", {}, image="label_image")),
    ("morphology.reconstruction",
     Row("morphology", "reconstruction", "skimage.morphology",
         {"mask": lambda seed: seed}, image="seed")),
    *((f"morphology.{name}",
       Row("morphology", name, "skimage.morphology", {"footprint": FOOTPRINT}, image="image"))
      for name in ["erosion", "dilation", "opening", "closing", "white_tophat", "black_tophat",
                   "binary_erosion", "binary_dilation", "binary_opening", "binary_closing"]),
    ("segmentation.watershed",
     Row("segmentation", "watershed", "skimage.segmentation",
         {"markers": lambda image: _markers(image)}, image="image")),
    *((f"morphology.{name}", Row("morphology", name, "skimage.morphology", {}, image="image"))
      for name in ["local_maxima", "local_minima"]),
    *((f"morphology.{name}", Row("morphology", name, "skimage.morphology", {"h": 5},
                                 image="image"))
      for name in ["h_maxima", "h_minima"]),
    ("morphology.flood", Row("morphology", "flood", "skimage.morphology",
                             {"seed_point": (1, 1), "tolerance": 10}, image="image")),
    ("morphology.flood_fill", Row("morphology", "flood_fill", "skimage.morphology",
                                  {"seed_point": (1, 1), "new_value": 3}, image="image")),
    ("feature.peak_local_max", Row("feature", "peak_local_max", "skimage.feature", {},
                                   image="image")),
    ("filters.threshold_otsu", Row("filters", "threshold_otsu", "skimage.filters", {},
                                   image="image")),
    _ndimage("labeled_comprehension", {"labels": _labels_of, "index": [1, 2, 3], "func": lambda image: np.ptp,
                                       "out_dtype": "float64", "default": -1.0}),
    _ndimage("histogram", {"min": -20, "max": 20, "bins": 4, "labels": _labels_of, "index": [1, 2, 3]}),
    ("ndimage.watershed_ift",
     Row("ndimage", "watershed_ift", "scipy.ndimage", {"markers": lambda image: _markers(image)},
         own_image=_grey_levels)),
    ("ndimage.value_indices", Row("ndimage", "value_indices", "scipy.ndimage", {}, image="arr",
                                  own_image=_label_image)),
    ("measure.regionprops_table",
     Row("measure", "regionprops_table", "skimage.measure",
         {"properties": ("label", "area", "centroid", "bbox")}, image="label_image",
         own_image=_label_image)),
    ("ndimage.find_objects",
     Row("ndimage", "find_objects", "scipy.ndimage", {}, own_image=_label_image)),
    _ndimage("sum", {"labels": _labels_of, "index": [1, 2, 3]}, rounded=True),
    ("ndimage.generate_binary_structure",
     Row("ndimage", "generate_binary_structure", "scipy.ndimage", {"connectivity": 1},
         image="rank", own_image=np.ndim)),
    *((f"morphology.{name}", Row("morphology", name, "skimage.morphology", {}, image=size,
                                 own_image=_footprint_size))
      for name, size in [("square", "width"), ("cube", "width"), ("diamond", "radius"),
                         ("disk", "radius"), ("octahedron", "radius"), ("ball", "radius"),
                         ("star", "a")]),
    ("morphology.rectangle", Row("morphology", "rectangle", "skimage.morphology", {"ncols": 4},
                                 image="nrows", own_image=_footprint_size)),
    ("morphology.ellipse", Row("morphology", "ellipse", "skimage.morphology.footprints",
                               {"height": 2}, image="width", own_image=_footprint_size)),
    ("morphology.remove_small_objects",
     Row("morphology", "remove_small_objects", "skimage.morphology", {"min_size": 3}, image="ar",
         own_image=_label_image)),
    ("morphology.remove_small_holes",
     Row("morphology", "remove_small_holes", "skimage.morphology", {"area_threshold": 3},
         image="ar", own_image=_binary_image)),
    *((f"segmentation.{name}", Row("segmentation", name, "skimage.segmentation", {}, image=image,
                                   own_image=_label_image))
      for name, image in [("clear_border", "labels"), ("find_boundaries", "label_img"),
                          ("expand_labels", "label_image")]),
    ("segmentation.relabel_sequential",
     Row("segmentation", "relabel_sequential", "skimage.segmentation", {}, image="label_field",
         own_image=_label_image, result=_maps)),
    ("measure.euler_number", Row("measure", "euler_number", "skimage.measure", {}, image="image",
                                 own_image=_binary_image)),
    ("measure.regionprops", Row("measure", "regionprops", "skimage.measure", {},
                                image="label_image", own_image=_label_image, result=_properties)),
    # The pipeline is this package's own: asked only to answer or raise.
    ("segmentation.segment", Row("segmentation", "segment", None, {}, image="image",
                                 result=_segmentation)),
])




def _image(dtype=np.float64, shape=(5, 6)):
    values = np.random.default_rng(7).integers(-50, 50, shape)
    return values.astype(dtype)


def _markers(image):
    """Every seventh pixel a marker of its own, for images small enough."""
    shape = np.shape(image) if np.size(image) < 10**6 else (5, 6)
    numbers = np.arange(int(np.prod(shape))).reshape(shape)
    return (numbers % 7 == 0) * numbers


def _with_specials(*specials):
    image = _image()
    image.flat[[3, 11, 17, 24][:len(specials)]] = specials
    return image


def _unaligned():
    raw = np.zeros(8 * 30 + 1, np.uint8)[1:]
    image = raw.view(np.float64).reshape(5, 6)
    image[...] = _image()
    return image


def _read_only():
    image = _image()
    image.flags.writeable = False
    return image


class _Fresh:
    """An argument built anew for each call from the ordinary input, where
    the call may write to it or it must not be shared."""

    def __init__(self, build):
        self.build = build


def _zeros(*arguments):
    return _Fresh(lambda _: np.zeros(*arguments))


def _changed(**changes):
    def change(call):
        for key, value in changes.items():
            call[key] = value.build(call["input"]) if isinstance(value, _Fresh) else value
    return change


def _without(*keys):
    def change(call):
        for key in keys:
            call.pop(key, None)
    return change


def _then(*changes):
    def change(call):
        for step in changes:
            step(call)
    return change


def _huge_strided():
    return np.lib.stride_tricks.as_strided(np.zeros(1, np.uint8), shape=(2**31, 2**31),
                                           strides=(0, 0))


def _output_is_input(call):
    call["output"] = call["input"]


def _output_overlaps_input(call):
    call["output"] = call["input"][::-1]


# (name, peer arguments that must exist, change to the ordinary call,
#  threads for our call)
HOSTILE = [
    ("0-d input", {"input"}, _changed(input=np.array(3.5)), 1),
    ("0-d integer input", {"input"}, _changed(input=np.array(-4, np.int16)), 1),
    ("empty input", {"input"}, _changed(input=np.zeros((0, 0))), 1),
    ("a size-0 axis", {"input"}, _changed(input=np.zeros((4, 0))), 1),
    ("size-0 axes of huge extents", {"input"}, _changed(input=np.zeros((2**40, 0), np.uint8)), 1),
    ("as_strided shape past memory", {"input"},
     _changed(input=_Fresh(lambda _: _huge_strided())), 1),
    ("broadcast shape past memory", {"input"},
     _changed(input=np.broadcast_to(np.uint8(3), (2**32, 2**30))), 1),
    ("rank 1 input", {"input"}, _changed(input=np.arange(7.0)), 1),
    ("Python float input", {"input"}, _changed(input=2.5), 1),
    ("masked array input", {"input"},
     _changed(input=_Fresh(lambda image: np.ma.masked_array(image, mask=image > 20))), 1),
    ("list input", {"input"}, _changed(input=_Fresh(lambda image: image.tolist())), 1),
    ("non-contiguous view", {"input"}, _changed(input=np.repeat(_image(), 2, axis=1)[:, ::2]), 1),
    ("negative strides", {"input"}, _changed(input=_image(shape=(5, 12))[::-1, ::-2]), 1),
    ("zero strides", {"input"}, _changed(input=np.broadcast_to(np.arange(6.0), (5, 6))), 1),
    ("Fortran order", {"input"}, _changed(input=np.asfortranarray(_image())), 1),
    ("read-only", {"input"}, _changed(input=_Fresh(lambda _: _read_only())), 1),
    ("unaligned", {"input"}, _changed(input=_Fresh(lambda _: _unaligned())), 1),
    ("big-endian float64", {"input"}, _changed(input=_image(">f8")), 1),
    ("big-endian int32", {"input"}, _changed(input=_image(">i4")), 1),
    ("bool", {"input"}, _changed(input=_image() > 0), 1),
    ("int8 extremes", {"input"}, _changed(input=np.array([[-128, 127, 0], [127, -128, 1]],
                                                         np.int8)), 1),
    ("uint64 extremes", {"input"}, _changed(input=np.array([[0, 2**64 - 1, 5], [2**63, 1, 0]],
                                                           np.uint64)), 1),
    ("float16", {"input"}, _changed(input=_image(np.float16)), 1),
    ("long double", {"input"}, _changed(input=_image(np.longdouble)), 1),
    ("complex", {"input"}, _changed(input=_image(np.complex128) * (1 + 2j)), 1),
    ("object", {"input"}, _changed(input=_image(object)), 1),
    ("string", {"input"}, _changed(input=np.array([["a", "b"], ["c", "d"]])), 1),
    ("datetime", {"input"}, _changed(input=np.zeros((2, 3), "datetime64[s]")), 1),
    ("NaN", {"input"}, _changed(input=_with_specials(np.nan)), 1),
    ("NaN and infinities", {"input"}, _changed(input=_with_specials(np.nan, np.inf, -np.inf)), 1),
    ("infinities", {"input"}, _changed(input=_with_specials(np.inf, -np.inf, np.inf)), 1),
    ("all NaN", {"input"}, _changed(input=np.full((4, 5), np.nan)), 1),
    ("float32 NaN", {"input"}, _changed(input=_with_specials(np.nan, np.inf).astype(np.float32)),
     1),
    ("NaN cval", {"cval"}, _then(_changed(input=_with_specials(np.inf), mode="constant",
                                          cval=np.nan)), 1),
    ("infinite cval on integers", {"cval"}, _changed(input=_image(np.int16), mode="constant",
                                                     cval=-np.inf), 1),
    ("huge cval on integers", {"cval"}, _changed(input=_image(np.uint8), mode="constant",
                                                 cval=1e300), 1),
    ("string cval", {"cval"}, _changed(mode="constant", cval="a"), 1),
    ("unknown mode", {"mode"}, _changed(mode="edge"), 1),
    ("mode None", {"mode"}, _changed(mode=None), 1),
    ("modes per axis", {"mode"}, _changed(mode=["wrap", "nearest"]), 1),
    ("modes of the wrong count", {"mode"}, _changed(mode=["wrap"]), 1),
    ("footprint of the wrong rank", {"footprint"}, _changed(footprint=np.ones((2, 2, 2), bool)),
     1),
    ("0-d footprint", {"footprint"}, _changed(footprint=np.array(True)), 1),
    ("all-false footprint", {"footprint"}, _changed(footprint=np.zeros((2, 3), bool)), 1),
    ("footprint with a size-0 axis", {"footprint"}, _changed(footprint=np.ones((0, 3), bool)), 1),
    ("footprint larger than the image", {"footprint"},
     _changed(footprint=np.ones((9, 13), bool)), 1),
    ("sparse footprint larger than the image", {"footprint"},
     _changed(footprint=np.eye(11, 14, dtype=bool)), 1),
    ("footprint of weights", {"footprint"}, _changed(footprint=FOOTPRINT * 0.5), 1),
    ("footprint of strings", {"footprint"}, _changed(footprint=np.array([["a", ""]])), 1),
    ("box footprint", {"footprint"}, _changed(footprint=np.ones((2, 3), bool)), 1),
    ("reversed footprint view", {"footprint"}, _changed(footprint=FOOTPRINT[::-1, ::-1]), 1),
    ("size and footprint", {"size", "footprint"}, _changed(size=2), 1),
    ("size 0", {"size"}, _then(_without("footprint"), _changed(size=0)), 1),
    ("negative size", {"size"}, _then(_without("footprint"), _changed(size=-2)), 1),
    ("fractional size", {"size"}, _then(_without("footprint"), _changed(size=2.5)), 1),
    ("fractional sizes", {"size"}, _then(_without("footprint"), _changed(size=(3.0, 2))), 1),
    ("size larger than the image", {"size"}, _then(_without("footprint"), _changed(size=(40, 3))),
     1),
    ("too many sizes", {"size"}, _then(_without("footprint"), _changed(size=(2, 2, 2))), 1),
    ("too few sizes", {"size"}, _then(_without("footprint"), _changed(size=(2.5,))), 1),
    ("size past memory", {"size"}, _then(_without("footprint"), _changed(size=(2**40, 2**40))),
     1),
    ("structure of NaN and infinities", {"structure"},
     _changed(structure=np.array([[np.nan, np.inf, 0], [-np.inf, 1, 2]])), 1),
    ("structure of the wrong rank", {"structure"}, _changed(structure=np.zeros((2, 3, 1))), 1),
    ("structure without footprint", {"structure"},
     _then(_without("footprint"), _changed(structure=np.arange(6.0).reshape(2, 3))), 1),
    ("weights of the wrong rank", {"weights"}, _changed(weights=np.ones((2, 2, 2))), 1),
    ("0-d weights", {"weights"}, _changed(weights=np.array(2.0)), 1),
    ("empty weights", {"weights"}, _changed(weights=np.ones((0, 3))), 1),
    ("weights larger than the image", {"weights"}, _changed(weights=np.ones((9, 13))), 1),
    ("weights of NaN and infinities", {"weights"},
     _changed(weights=np.array([[np.nan, 1.0], [np.inf, -np.inf]])), 1),
    ("object weights", {"weights"}, _changed(weights=WEIGHTS.astype(object)), 1),
    ("string weights", {"weights"}, _changed(weights=np.array([["a", "b"]])), 1),
    ("origin past the footprint", {"origin"}, _changed(origin=5), 1),
    ("origin before the footprint", {"origin"}, _changed(origin=(-2, 0)), 1),
    ("origins of the wrong count", {"origin"}, _changed(origin=(0, 0, 0)), 1),
    ("fractional origin", {"origin"}, _changed(origin=0.5), 1),
    ("origin past int64", {"origin"}, _changed(origin=2**70), 1),
    ("string origin", {"origin"}, _changed(origin="0"), 1),
    ("iterations as a float", {"iterations"}, _changed(iterations=1.5), 1),
    ("negative iterations", {"iterations"}, _changed(iterations=-1), 1),
    ("iterations 0", {"iterations"}, _changed(iterations=0), 1),
    ("iterations past int64", {"iterations"}, _changed(iterations=2**70), 1),
    ("iterations far below 0", {"iterations"}, _changed(iterations=-2**40), 1),
    ("iterations as a string", {"iterations"}, _changed(iterations="2"), 1),
    ("mask of the wrong shape", {"mask"}, _changed(mask=np.ones((2, 2), bool)), 1),
    ("0-d mask", {"mask"}, _changed(mask=np.array(True)), 1),
    ("NaN border value", {"border_value"}, _changed(border_value=np.nan), 1),
    ("string border value", {"border_value"}, _changed(border_value="1"), 1),
    ("connectivity 0", {"connectivity"}, _changed(connectivity=0), 1),
    ("connectivity past the rank", {"connectivity"}, _changed(connectivity=3), 1),
    ("fractional connectivity", {"connectivity"}, _changed(connectivity=1.5), 1),
    ("NaN background", {"background"}, _changed(background=np.nan), 1),
    ("unknown method", {"method"}, _changed(method="opening"), 1),
    ("offset outside the footprint", {"offset"},
     _changed(footprint=np.ones((3, 3), bool), offset=np.array([3, 0])), 1),
    ("even footprint without offset", {"offset"}, _changed(footprint=np.ones((2, 2), bool)), 1),
    ("output of the wrong shape", {"output"}, _changed(output=_zeros((6, 5))), 1),
    ("output of another rank", {"output"}, _changed(output=_zeros(30)), 1),
    ("output dtype int8", {"output"}, _changed(output=np.int8), 1),
    ("output dtype complex", {"output"}, _changed(output=np.complex128), 1),
    ("output dtype object", {"output"}, _changed(output=object), 1),
    ("output dtype float16", {"output"}, _changed(output=np.float16), 1),
    ("output dtype by name", {"output"}, _changed(output="uint16"), 1),
    ("output dtype unknown name", {"output"}, _changed(output="pixel"), 1),
    ("output array big-endian", {"output"}, _changed(output=_zeros((5, 6), ">f4")), 1),
    ("output array strided", {"output"},
     _changed(output=_Fresh(lambda _: np.zeros((6, 10)).T[::2, ::-1])), 1),
    ("output array read-only", {"output"}, _changed(output=_Fresh(lambda _: _read_only())), 1),
    ("output array unaligned", {"output"}, _changed(output=_Fresh(lambda _: _unaligned())), 1),
    ("output array of strings", {"output"}, _changed(output=_zeros((5, 6), "U3")), 1),
    ("output array of objects", {"output"}, _changed(output=_zeros((5, 6), object)), 1),
    ("output is the input", {"output"}, _output_is_input, 1),
    ("output overlaps the input", {"output"}, _output_overlaps_input, 1),
    ("output is a list", {"output"}, _changed(output=_Fresh(lambda _: [[0.0] * 6] * 5)), 1),
    ("markers of the wrong shape", {"markers"}, _changed(markers=np.ones((2, 2), int)), 1),
    ("negative markers", {"markers"},
     _changed(markers=_Fresh(lambda image: -(np.arange(image.size).reshape(image.shape) % 3))),
     1),
    ("markers past int32", {"markers"},
     _changed(markers=_Fresh(lambda image: np.arange(image.size).reshape(image.shape)
                             * 2**31)), 1),
    ("markers as a count", {"markers"}, _changed(markers=4), 1),
    ("markers found as minima", {"markers"}, _changed(markers=None), 1),
    ("empty mask", {"mask", "markers"}, _changed(mask=np.zeros((5, 6), bool)), 1),
    ("seed outside", {"seed_point"}, _changed(seed_point=(7, 1)), 1),
    ("negative seed", {"seed_point"}, _changed(seed_point=(-1, -2)), 1),
    ("seed of the wrong rank", {"seed_point"}, _changed(seed_point=(1, 1, 1)), 1),
    ("NaN tolerance", {"tolerance"}, _changed(tolerance=np.nan), 1),
    ("h 0", {"h"}, _changed(h=0), 1),
    ("negative min_distance", {"min_distance"}, _changed(min_distance=-1), 1),
    ("threads 0", {"input"}, _changed(), 0),
    ("threads 1", {"input"}, _changed(), 1),
    ("threads 64", {"input"}, _changed(), 64),
    ("threads 64 on a size-0 axis", {"input"}, _changed(input=np.zeros((0, 64))), 64),
    ("threads 64 on one row", {"input"}, _changed(input=np.arange(9.0)[None]), 64),
    ("negative threads", {"input"}, _changed(), -1),
    ("fractional threads", {"input"}, _changed(), 1.5),
    ("threads past int64", {"input"}, _changed(), 2**70),
    ("threads None", {"input"}, _changed(), None),
]

# Our own answer where the peer has none: the thread count is ours alone.
THREAD_ERRORS = {-1: ValueError, 1.5: TypeError, 2**70: ValueError, None: TypeError}


def applies(row, required):
    parameters = inspect.signature(row.peer or row.ours).parameters
    return all(argument == "input" or argument in parameters for argument in required)


def calls(name):
    """(case name, a function that builds the peer's keywords afresh,
    threads) for every hostile case of name."""
    row = FUNCTIONS[name]
    for case, required, change, threads in HOSTILE:
        if applies(row, required):
            yield case, _builder(row, change), threads


def all_calls():
    """(function, case, builder, threads) for every function and case."""
    for name in FUNCTIONS:
        for case, build, threads in calls(name):
            yield name, case, build, threads


def _builder(row, change):
    def build():
        image = _image()
        call = {"input": image}
        change(call)
        given = call.pop("input")
        return ordinary_call(row, given, call, own=given is image)
    return build


def ordinary_call(row, image, changed=None, own=True):
    """The keywords of row's ordinary call of image (made its own image
    where own and the row has one: a hostile image is given as it is),
    where changed does not replace them."""
    call = dict(changed or {})
    for key, value in row.arguments.items():
        if key not in call:
            call[key] = value(image) if callable(value) else value
    call[row.image] = row.own_image(image) if own and row.own_image else image
    return call
