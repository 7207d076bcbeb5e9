"""Filters along one axis and their chains over several, as scipy.ndimage
1.10 has them: correlate1d, convolve1d, uniform_filter1d, uniform_filter,
minimum_filter1d and maximum_filter1d. Each function also takes threads
(default 1; 0 = every core)."""

import operator

import numpy as np
from numpy.core.multiarray import normalize_axis_index

from .. import _core
from . import _complex, _support


def chain(core_function, input, passes, output, cval, threads):
    """The library's chain of passes (tuples with the numpy axis first) from
    input into output, an array from get_output, each pass reading the last
    one's result in the output's dtype, as scipy's separable filters do. A
    complex image goes part by part (its weights are real)."""
    if not passes:
        output[...] = input
        return output
    if input.dtype.kind == "c":
        if output.dtype.kind != "c":
            raise RuntimeError("output must have complex dtype")
        chain(core_function, input.real, passes, output.real, np.real(cval), threads)
        chain(core_function, input.imag, passes, output.imag, np.imag(cval), threads)
        return output
    _support.check_image_dtype(input.dtype)
    _support.check_image_dtype(output.dtype)
    cval = _support.real_number(cval)
    # scipy writes a bool output's sums as C casts to its byte (0.5 is False,
    # 256 too), and so do the passes through uint8.
    dtype = np.uint8 if output.dtype == np.bool_ else output.dtype
    return _support.write_through(
        output, input, dtype, lambda target: core_function(input, target, passes, cval, threads))


def correlate_passes(input, passes, output, cval, threads):
    """chain of (axis, weights, origin, mode) correlations."""
    passes = [(axis, np.asarray(weights, np.float64).tolist(), origin, _support.MODES[mode])
              for axis, weights, origin, mode in passes]
    return chain(_core.correlate_separable, input, passes, output, cval, threads)


def correlate1d(input, weights, axis=-1, output=None, mode="reflect", cval=0.0, origin=0, *,
                threads=1):
    """The sum of weights[k] * input(i + k - len(weights) // 2 - origin)
    along axis, in float64, cast to the output's dtype.

    >>> correlate1d(np.array([2, 8, 0, 4, 1, 9, 9, 0]), weights=[1, 3])
    array([ 8, 26,  8, 12,  7, 28, 36,  9])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    weights = np.asarray(weights)
    if input.dtype.kind == "c" or weights.dtype.kind == "c":
        if weights.dtype.kind == "c":
            weights = weights.conj().astype(np.complex128, copy=False)
        output = _support.get_output(output, input, complex_output=True)

        def real_sum(part, part_weights, part_output, part_cval):
            return correlate1d(part, part_weights, axis, part_output, mode, part_cval, origin,
                               threads=threads)

        return _complex.via_real_components(real_sum, input, weights, output, cval)
    output = _support.get_output(output, input)
    weights = np.asarray(weights, dtype=np.float64)
    if weights.ndim != 1 or weights.shape[0] < 1:
        raise RuntimeError("no filter weights given")
    axis = normalize_axis_index(axis, input.ndim)
    if _invalid_origin(origin, len(weights)):
        raise ValueError("Invalid origin; origin must satisfy -(len(weights) // 2) <= origin <= "
                         "(len(weights)-1) // 2")
    _support.check_mode(mode)
    return correlate_passes(input, [(axis, weights, operator.index(origin), mode)], output, cval,
                            threads)


def _invalid_origin(origin, extent):
    return origin < -(extent // 2) or origin > (extent - 1) // 2


def convolve1d(input, weights, axis=-1, output=None, mode="reflect", cval=0.0, origin=0, *,
               threads=1):
    """The sum of weights[k] * input(i - k + ...) along axis: correlate1d
    with the weights reversed.

    >>> convolve1d(np.array([2, 8, 0, 4, 1, 9, 9, 0]), weights=[1, 3])
    array([14, 24,  4, 13, 12, 36, 27,  0])
    """
    weights = weights[::-1]
    origin = -origin
    if not len(weights) & 1:
        origin -= 1
    weights = np.asarray(weights)
    if weights.dtype.kind == "c":
        weights = weights.conj()  # undoes correlate1d's conjugation
    return correlate1d(input, weights, axis, output, mode, cval, origin, threads=threads)


def _box_pass(input, size, axis, origin, mode):
    """One uniform_filter1d pass, with scipy's checks."""
    if size < 1:
        raise RuntimeError("incorrect filter size")
    if size // 2 + origin < 0 or size // 2 + origin >= size:
        raise ValueError("invalid origin")
    return (axis, operator.index(size), operator.index(origin),
            _support.MODES[_support.check_mode(mode)])


def uniform_filter1d(input, size, axis=-1, output=None, mode="reflect", cval=0.0, origin=0, *,
                     threads=1):
    """The mean over size pixels along axis, scipy's running mean to the bit.

    >>> uniform_filter1d(np.array([2, 8, 0, 4, 1, 9, 9, 0]), size=3)
    array([4, 3, 4, 1, 4, 6, 6, 3])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    axis = normalize_axis_index(axis, input.ndim)
    if size < 1:
        raise RuntimeError("incorrect filter size")
    output = _support.get_output(output, input, complex_output=input.dtype.kind == "c")
    box = _box_pass(input, size, axis, origin, mode)
    return chain(_core.uniform_filter, input, [box], output, cval, threads)


def uniform_filter(input, size=3, output=None, mode="reflect", cval=0.0, origin=0, *,
                   threads=1):
    """The mean over a box of size (one per axis, or one for all), axis
    after axis in the output's dtype.

    >>> uniform_filter(np.array([[0.0, 3.0], [6.0, 9.0]]), size=2)
    array([[0. , 1.5],
           [3. , 4.5]])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    output = _support.get_output(output, input, complex_output=input.dtype.kind == "c")
    sizes = _support.normalize_sequence(size, input.ndim)
    origins = _support.normalize_sequence(origin, input.ndim)
    modes = _support.normalize_sequence(mode, input.ndim)
    passes = [_box_pass(input, int(sizes[axis]), axis, origins[axis], modes[axis])
              for axis in range(input.ndim) if sizes[axis] > 1]
    return chain(_core.uniform_filter, input, passes, output, cval, threads)


def _extreme1d(core_function, input, size, axis, output, mode, cval, origin, threads):
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if np.iscomplexobj(input):
        raise TypeError("Complex type not supported")
    axis = normalize_axis_index(axis, input.ndim)
    if size < 1:
        raise RuntimeError("incorrect filter size")
    output = _support.get_output(output, input)
    if size // 2 + origin < 0 or size // 2 + origin >= size:
        raise ValueError("invalid origin")
    _support.check_mode(mode)
    _support.check_image_dtype(input.dtype)
    _support.check_image_dtype(output.dtype)
    cval = _support.real_number(cval)
    if mode in _support.CONSTANT_MODES and np.isnan(cval) and input.dtype.kind in "biu":
        raise NotImplementedError("a NaN cval with an integer image")
    if output.dtype.kind == "f" and input.dtype != output.dtype:
        # scipy compares in double and casts the winner, cval included: the
        # same as comparing in the output's floating type.
        input = input.astype(output.dtype)
    elif mode in _support.CONSTANT_MODES and output.dtype != input.dtype:
        raise NotImplementedError("constant mode into an integer output of another dtype")
    return _support.write_through(
        output, input, input.dtype,
        lambda target: core_function(input, target, operator.index(size), axis,
                                     operator.index(origin), _support.MODES[mode], cval, threads),
        via_double=True)


def minimum_filter1d(input, size, axis=-1, output=None, mode="reflect", cval=0.0, origin=0, *,
                     threads=1):
    """The minimum over size pixels along axis.

    >>> minimum_filter1d(np.array([2, 8, 0, 4, 1, 9, 9, 0]), size=3)
    array([2, 0, 0, 0, 1, 1, 0, 0])
    """
    return _extreme1d(_core.minimum_filter1d, input, size, axis, output, mode, cval, origin,
                      threads)


def maximum_filter1d(input, size, axis=-1, output=None, mode="reflect", cval=0.0, origin=0, *,
                     threads=1):
    """The maximum over size pixels along axis.

    >>> maximum_filter1d(np.array([2, 8, 0, 4, 1, 9, 9, 0]), size=3)
    array([8, 8, 8, 4, 9, 9, 9, 9])
    """
    return _extreme1d(_core.maximum_filter1d, input, size, axis, output, mode, cval, origin,
                      threads)
