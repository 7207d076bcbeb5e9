"""Derivative filters, as scipy.ndimage 1.10 has them: sobel, prewitt and
laplace, and the sums over axes that laplace, gaussian_laplace and
gaussian_gradient_magnitude share. Each function also takes threads
(default 1; 0 = every core)."""

import numpy as np
from numpy.core.multiarray import normalize_axis_index

from . import _support
from ._lines import correlate1d, correlate_passes


def laplacian(input, derivative2, output, mode, cval):
    """The sum over axes of derivative2(input, axis, output, mode, cval),
    added in the output's dtype as scipy's generic_laplace adds them."""
    output = _support.get_output(output, input)
    if input.ndim == 0:
        output[...] = input[...]
        return output
    modes = _support.normalize_sequence(mode, input.ndim)
    derivative2(input, 0, output, modes[0], cval)
    for axis in range(1, input.ndim):
        output += derivative2(input, axis, output.dtype, modes[axis], cval)
    return output


def gradient_magnitude(input, derivative, output, mode, cval):
    """The root of the sum over axes of derivative(...) squared, in the
    output's dtype as scipy's generic_gradient_magnitude computes it."""
    output = _support.get_output(output, input)
    if input.ndim == 0:
        output[...] = input[...]
        return output
    modes = _support.normalize_sequence(mode, input.ndim)
    derivative(input, 0, output, modes[0], cval)
    np.multiply(output, output, output)
    for axis in range(1, input.ndim):
        term = derivative(input, axis, output.dtype, modes[axis], cval)
        np.multiply(term, term, term)
        output += term
    np.sqrt(output, output, casting="unsafe")
    return output


def _edge(derivative, smoothing, input, axis, output, mode, cval, threads):
    """derivative along axis, then smoothing along every other axis."""
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    axis = normalize_axis_index(axis, input.ndim)
    output = _support.get_output(output, input)
    modes = _support.normalize_sequence(mode, input.ndim)
    passes = [(axis, derivative, 0, _support.check_mode(modes[axis]))]
    passes += [(other, smoothing, 0, _support.check_mode(modes[other]))
               for other in range(input.ndim) if other != axis]
    return correlate_passes(input, passes, output, cval, threads)


def sobel(input, axis=-1, output=None, mode="reflect", cval=0.0, *, threads=1):
    """The Sobel derivative along axis: [-1, 0, 1] along it, [1, 2, 1]
    along the others.

    >>> sobel(np.array([[0, 0, 9], [0, 0, 9], [0, 0, 9]]))
    array([[ 0, 36, 36],
           [ 0, 36, 36],
           [ 0, 36, 36]])
    """
    return _edge([-1, 0, 1], [1, 2, 1], input, axis, output, mode, cval, threads)


def prewitt(input, axis=-1, output=None, mode="reflect", cval=0.0, *, threads=1):
    """The Prewitt derivative along axis: [-1, 0, 1] along it, [1, 1, 1]
    along the others.

    >>> prewitt(np.array([[0, 0, 9], [0, 0, 9], [0, 0, 9]]))
    array([[ 0, 27, 27],
           [ 0, 27, 27],
           [ 0, 27, 27]])
    """
    return _edge([-1, 0, 1], [1, 1, 1], input, axis, output, mode, cval, threads)


def laplace(input, output=None, mode="reflect", cval=0.0, *, threads=1):
    """The sum over axes of the second differences [1, -2, 1].

    >>> laplace(np.array([[0, 0, 0], [0, 4, 0], [0, 0, 0]]))
    array([[  0,   4,   0],
           [  4, -16,   4],
           [  0,   4,   0]])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)

    def derivative2(image, axis, into, axis_mode, value):
        return correlate1d(image, [1, -2, 1], axis, into, axis_mode, value, 0, threads=threads)

    return laplacian(input, derivative2, output, mode, cval)
