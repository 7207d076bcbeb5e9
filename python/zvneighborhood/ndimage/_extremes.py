"""Minimum and maximum over a footprint, the one engine under
grey_erosion, grey_dilation, minimum_filter and maximum_filter, with
scipy.ndimage 1.10's argument rules and error types."""

import math
import operator
import warnings

import numpy as np

from .. import _core
from . import _support


def _valid_origin(origin, extent):
    return 0 <= extent // 2 + origin < extent


def _cval_beyond(dtype, cval):
    """-1 or 1 when cval lies below or above an integer (or bool) dtype's
    range, else 0."""
    low, high = _range(dtype)
    return -1 if cval < low else 1 if cval > high else 0


def _range(dtype):
    if dtype.kind in "iu":
        info = np.iinfo(dtype)
        return info.min, info.max
    if dtype.kind == "b":
        return 0, 1
    return -np.inf, np.inf


# The most elements of a box run as one footprint: past it the box's mask and
# offsets would outweigh any image, while one axis at a time needs only the
# extents, and the axes' passes give the same extremes.
_BOX_IN_ONE_CALL = 2**24
# The extent from which a box's erosion or dilation goes along lines (van
# Herk / Gil-Werman over sixteen lines in vector lanes, flat in the extent:
# about 0.55 ns a pixel for a 2-D uint8 image here, 0.85 for int16) rather
# than in one call (vector rows, about 0.02 ns a pixel per unit of extent
# for uint8, 0.04 for int16); the two meet between 23 and 31 for every
# dtype measured (uint8, int16, float32, float64).
_LINES_FROM_EXTENT = 24
# One call reads every row of the box, k^(d-1) of them for a box of extent k
# over d axes: over three axes it pays only up to 5x5x5 (uint8, 64^3: 3.5
# ns a pixel in one call and along lines, 10 against 3.3 at 9x9x9), over
# four or more never (3x3x3x3: 25 against 8; 21^4 took minutes in one call).
_MOST_IN_ONE_CALL_OVER_THREE_AXES = 125

# The operations library's grey morphology, each writing an output of the
# input's dtype; openings, closings, top-hats and gradients compose an erosion
# and a dilation by one footprint in one call.
OPERATIONS = {
    "erosion": _core.grey_erosion,
    "dilation": _core.grey_dilation,
    "opening": _core.grey_opening,
    "closing": _core.grey_closing,
    "white_tophat": _core.white_tophat,
    "black_tophat": _core.black_tophat,
    "gradient": _core.morphological_gradient,
}
COMPOSITES = frozenset(OPERATIONS) - {"erosion", "dilation"}


def extreme(operation, input, size, footprint, structure, output, mode, cval, origin, threads,
            missing_error):
    """operation is "erosion" (minimum over input(x + d)) or "dilation"
    (maximum over input(x - d)): scipy's grey_erosion and grey_dilation,
    whose footprint, structure and origin it takes as they do.

    A composite operation runs in one call where scipy's composition of its
    erosion and dilation gives the same (one mode, the input's dtype out);
    elsewhere this returns NotImplemented, having written nothing, for the
    caller to compose."""
    if size is None and footprint is None and structure is None:
        raise missing_error
    if size is not None and footprint is not None:
        warnings.warn("ignoring size because footprint is set", UserWarning, stacklevel=3)
    threads = _support.check_threads(threads)
    values = None
    if structure is None:
        if footprint is None:
            separable = True
        else:
            footprint = np.asarray(footprint, dtype=bool)
            if not footprint.any():
                raise ValueError("All-zero footprint is not supported.")
            separable = bool(footprint.all())
            if separable:
                size = footprint.shape
                footprint = None
    else:
        values = np.asarray(structure, dtype=np.float64)
        separable = False
        footprint = (np.ones(values.shape, bool) if footprint is None
                     else np.asarray(footprint, dtype=bool))
    input = np.asarray(input)
    if input.dtype.kind == "c":
        raise TypeError("Complex type not supported")
    output = _support.get_output(output, input)
    _support.check_image_dtype(input.dtype)
    _support.check_image_dtype(output.dtype)
    origins = _support.normalize_sequence(origin, input.ndim)
    if operation in COMPOSITES and (output.dtype != input.dtype or (
            operation == "gradient" and input.dtype == np.bool_)):
        return NotImplemented
    if separable:
        return _separable(operation, input, size, output, mode, cval, origins, threads)
    shape = [extent for extent in footprint.shape if extent > 0]
    if len(shape) != input.ndim:
        raise RuntimeError("footprint array has incorrect shape.")
    for axis_origin, extent in zip(origins, shape):
        if not _valid_origin(operator.index(axis_origin), extent):
            raise ValueError("invalid origin")
    if values is not None and values.ndim != input.ndim:
        raise RuntimeError("structure array has incorrect shape")
    _support.check_single_mode(
        mode, "A sequence of modes is not supported for non-separable footprints")
    cval = _support.real_number(cval)
    origins = [operator.index(o) for o in origins]
    mask = np.ascontiguousarray(footprint)
    if values is None:
        return _run(operation, input, output, _support.footprint(mask, origins), mode, cval,
                    threads)
    if output.dtype != input.dtype:
        return _values_into_another_dtype(operation, input, output, mask, values, origins, mode,
                                          cval, threads)
    values = _core.Footprint.with_values(mask, np.require(values, np.float64, ["ALIGNED"]),
                                         origins)
    if input.dtype == np.bool_:
        # scipy computes a bool image's terms as its bytes' integers and keeps
        # the extreme's low byte (255 for -1, 2 for 1 + 1) in the bool output,
        # whose differences numpy then takes as bools.
        if operation not in ("erosion", "dilation", "opening", "closing"):
            return NotImplemented
        _run(operation, input.view(np.uint8), output.view(np.uint8), values, mode, cval, threads)
        return output
    return _run(operation, input, output, values, mode, cval, threads)


def _values_into_another_dtype(operation, input, output, mask, values, origins, mode, cval,
                               threads):
    """Structure values into an output of another dtype, which gets scipy's
    extreme term unrounded: the first neighbor's term, the pixel plus
    (dilation) or minus (erosion) its value in double, against the extreme
    of the other terms, which are of the image's dtype. The operations give
    both: the first neighbor's pixel by itself, and the full footprint with
    the first value infinite, so that its term never wins."""
    element = np.dtype(np.uint8) if input.dtype == np.bool_ else input.dtype
    image = input.view(element)  # scipy's bool terms are its bytes' integers
    # The first neighbor: the footprint's first in C order, or for a
    # dilation, which reflects the footprint, its last.
    true = np.flatnonzero(mask)
    first = true[0] if operation == "erosion" else true[-1]
    sign = 1.0 if operation == "dilation" else -1.0
    alone = np.zeros(mask.shape, bool)
    alone.flat[first] = True
    pixel = _run(operation, image, np.empty(image.shape, element),
                 _support.footprint(alone, origins), mode, cval, threads)
    term = pixel.astype(np.float64) + sign * values.flat[first]
    if len(true) > 1:
        losing = np.array(values, np.float64)
        losing.flat[first] = -np.inf
        others = _run(operation, image, np.empty(image.shape, element),
                      _core.Footprint.with_values(mask, losing, origins), mode, cval, threads)
        extreme_of = np.maximum if operation == "dilation" else np.minimum
        term = extreme_of(term, others.astype(np.float64), out=term)
    with np.errstate(invalid="ignore"):
        np.copyto(output, term, casting="unsafe")
    return output


def _run(operation, input, output, footprint, mode, cval, threads):
    """The operation into output through the operations library, which
    computes in the input's dtype; into another dtype the values go through
    double, as scipy compares in double and casts the extreme."""
    mode = _support.MODES[mode]
    return _support.write_through(
        output, input, input.dtype,
        lambda target: OPERATIONS[operation](input, target, footprint, mode, cval, threads),
        via_double=True)


def _separable(operation, input, size, output, mode, cval, origins, threads):
    """A box footprint: scipy filters it one axis at a time, reading each
    pass's input in that pass's dtype, and so do we: along lines at a cost
    flat in the extent where a box is long, in one call otherwise."""
    sizes = _support.normalize_sequence(size, input.ndim)
    modes = _support.normalize_sequence(mode, input.ndim)
    passes = []
    for axis in range(input.ndim):
        if sizes[axis] > 1:
            extent = int(sizes[axis])  # scipy truncates fractional sizes
            axis_origin = operator.index(origins[axis])
            if not _valid_origin(axis_origin, extent):
                raise ValueError("invalid origin")
            passes.append((axis, extent, axis_origin, _support.check_mode(modes[axis])))
    if not passes:
        if operation in COMPOSITES:
            return NotImplemented
        output[...] = input
        return output
    cval = _support.real_number(cval)
    beyond = False
    if any(p[3] in _support.CONSTANT_MODES for p in passes):
        if np.isnan(cval) and input.dtype.kind in "biu":
            raise NotImplementedError("a NaN cval with an integer image and a box footprint")
        # A footprint call converts cval first; scipy's one-axis filters,
        # and ours along lines, compare it unconverted.
        beyond = bool(_cval_beyond(input.dtype, cval) or _cval_beyond(output.dtype, cval))
    elements = math.prod(p[1] for p in passes)
    if len(passes) <= 2:
        one_call = operation in COMPOSITES or max(p[1] for p in passes) < _LINES_FROM_EXTENT
    else:
        one_call = len(passes) == 3 and elements <= _MOST_IN_ONE_CALL_OVER_THREE_AXES
    if one_call and output.dtype == input.dtype \
            and len(set(p[3] for p in passes)) == 1 and not beyond \
            and elements <= _BOX_IN_ONE_CALL:
        shape = [1] * input.ndim
        box_origins = [0] * input.ndim
        for axis, extent, axis_origin, _ in passes:
            shape[axis] = extent
            box_origins[axis] = axis_origin
        return _run(operation, input, output, _support.box(shape, box_origins),
                    passes[0][3], cval, threads)
    if operation in COMPOSITES:
        return NotImplemented
    source = input
    for axis, extent, axis_origin, axis_mode in passes:
        _line_pass(operation, source, output, axis, extent, axis_origin, axis_mode, cval, threads)
        source = output
    return output


def _line_pass(operation, input, output, axis, extent, origin, mode, cval, threads):
    """One axis of a box, as scipy's one-axis filters compute it: in double,
    against cval as a double, the extreme cast to the output's dtype. The
    operations library's line filters compare cval so (a cval beyond an
    integer image's range wins wherever the line reaches past the border, or
    never); into another dtype the line runs on the values as doubles, so
    that a winning cval is converted to the output's dtype, not the input's."""
    if input.dtype != output.dtype:
        # Values and cval compared as doubles, then rounded: for a floating
        # output the same as comparing them in its own type, rounding being
        # monotone.
        input = input.astype(output.dtype if output.dtype.kind == "f" else np.float64)
    # The one-axis filters' van Herk / Gil-Werman passes cost the same at
    # any extent; a dilation's window is the erosion's mirrored.
    if operation == "erosion":
        along, line_origin = _core.minimum_filter1d, origin
    else:
        along, line_origin = _core.maximum_filter1d, -origin - (1 - extent % 2)
    _support.write_through(
        output, input, input.dtype,
        lambda target: along(input, target, extent, axis, line_origin, _support.MODES[mode],
                             cval, threads),
        via_double=True)
