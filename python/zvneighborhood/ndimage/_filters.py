"""Minimum, maximum and weighted-sum filters, as scipy.ndimage 1.10 has
them. Each function also takes threads (default 1; 0 = every core)."""

import operator

import numpy as np

from .. import _core
from . import _complex, _support
from ._extremes import extreme


def minimum_filter(input, size=None, footprint=None, output=None, mode="reflect", cval=0.0,
                   origin=0, *, threads=1):
    """The minimum of input(x + d) over the footprint (or a box of ``size``),
    centred at shape // 2 + origin. A sequence of modes, one per axis, is
    taken for box footprints.

    >>> minimum_filter(np.array([[4, 2, 7], [1, 8, 3]]), size=2)
    array([[4, 2, 2],
           [1, 1, 2]])
    """
    return extreme("erosion", input, size, footprint, None, output, mode, cval, origin, threads,
                   RuntimeError("no footprint provided"))


def maximum_filter(input, size=None, footprint=None, output=None, mode="reflect", cval=0.0,
                   origin=0, *, threads=1):
    """The maximum of input(x + d) over the footprint (or a box of ``size``),
    centred at shape // 2 + origin.

    >>> maximum_filter(np.array([[4, 2, 7], [1, 8, 3]]), size=2)
    array([[4, 4, 7],
           [4, 8, 8]])
    """
    # A maximum over input(x + d) is a dilation, maximum over input(x - d),
    # by the footprint reflected; its centre moves by one along even axes.
    input = np.asarray(input)
    origins = _support.normalize_sequence(origin, input.ndim)
    extents = None
    if footprint is not None:
        footprint = np.asarray(footprint)
        if footprint.ndim == input.ndim:
            extents = footprint.shape
        footprint = footprint[(slice(None, None, -1),) * footprint.ndim]
    elif size is not None:
        extents = _support.normalize_sequence(size, input.ndim)
    if extents is not None:
        origins = [-operator.index(o) - (1 - int(e) % 2) if e > 1 else o
                   for o, e in zip(origins, extents)]
    return extreme("dilation", input, size, footprint, None, output, mode, cval, origins, threads,
                   RuntimeError("no footprint provided"))


def _invalid_origin(origin, extent):
    return origin < -(extent // 2) or origin > (extent - 1) // 2


def _weighted_sum(input, weights, output, mode, cval, origin, convolution, threads):
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    weights = np.asarray(weights)
    if input.dtype.kind == "c" or weights.dtype.kind == "c":
        return _complex_weighted_sum(input, weights, output, mode, cval, origin, convolution,
                                     threads)
    if input.ndim == 0 and weights.ndim == 0:
        # One pixel, one weight: the same sum as over one-element lines.
        output = _support.get_output(output, input)
        _weighted_sum(input[None], weights[None], output[None], mode, cval, origin,
                      convolution, threads)
        return output
    origins = _support.normalize_sequence(origin, input.ndim)
    weights = np.asarray(weights, dtype=np.float64)
    shape = [extent for extent in weights.shape if extent > 0]
    if len(shape) != input.ndim:
        raise RuntimeError("filter weights array has incorrect shape.")
    # Checked before they are made integers, as scipy does: 0.5 is out of range of 2.
    for axis_origin, extent in zip(origins, shape):
        if _invalid_origin(axis_origin, extent):
            raise ValueError("Invalid origin; origin must satisfy -(weights.shape[k] // 2) <= "
                             "origin[k] <= (weights.shape[k]-1) // 2")
    origins = [operator.index(o) for o in origins]
    output = _support.get_output(output, input)
    _support.check_single_mode(mode, "A sequence of modes is not supported")
    _support.check_image_dtype(input.dtype)
    _support.check_image_dtype(output.dtype)
    if weights.ndim != input.ndim:
        raise NotImplementedError("weights of another rank than the input")
    weights = _support.weights(weights, origins)
    cval = _support.real_number(cval)
    sum_of = _core.convolve if convolution else _core.correlate
    boundary = _support.MODES[mode]
    # scipy stores a sum in a bool image as a C cast to its byte, which keeps
    # the low byte of the truncated sum: 0.5 and 256 are False. The sum goes
    # through uint8, which the operations convert that way.
    dtype = np.uint8 if output.dtype == np.bool_ else output.dtype
    return _support.write_through(
        output, input, dtype,
        lambda target: sum_of(input, target, weights, boundary, cval, threads))


def _complex_weighted_sum(input, weights, output, mode, cval, origin, convolution, threads):
    if weights.dtype.kind == "c" and not convolution:
        weights = weights.conj()  # as numpy.correlate conjugates
    output = _support.get_output(output, input, complex_output=True)

    def real_sum(part, part_weights, part_output, part_cval):
        return _weighted_sum(part, part_weights, part_output, mode, part_cval, origin,
                             convolution, threads)

    return _complex.via_real_components(real_sum, input, weights, output, cval)


def correlate(input, weights, output=None, mode="reflect", cval=0.0, origin=0, *, threads=1):
    """The sum of weights(d) * input(x + d) over the weights, centred at
    shape // 2 + origin; in float64, cast to the output's dtype.

    >>> correlate(np.array([1.0, 2.0, 4.0]), [1.0, 0.0, -1.0], mode="nearest")
    array([-1., -3., -2.])
    """
    return _weighted_sum(input, weights, output, mode, cval, origin, False, threads)


def convolve(input, weights, output=None, mode="reflect", cval=0.0, origin=0, *, threads=1):
    """The sum of weights(d) * input(x - d): correlation with the weights
    reflected.

    >>> convolve(np.array([1.0, 2.0, 4.0]), [1.0, 0.0, -1.0], mode="nearest")
    array([1., 3., 2.])
    """
    return _weighted_sum(input, weights, output, mode, cval, origin, True, threads)
