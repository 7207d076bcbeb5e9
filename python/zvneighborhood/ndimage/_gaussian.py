"""Gaussian filters, as scipy.ndimage 1.10 has them: gaussian_filter1d,
gaussian_filter, gaussian_laplace and gaussian_gradient_magnitude. The
kernels are built with numpy as scipy builds them, so that they are the
same doubles; each filter is one chain of correlations in the library. Each
function also takes threads (default 1; 0 = every core)."""

import numbers

import numpy as np

from . import _support
from ._derivatives import gradient_magnitude, laplacian
from ._lines import correlate1d, correlate_passes


def _gaussian_kernel1d(sigma, order, radius):
    """The correlation weights of a Gaussian's derivative of order, over
    -radius to radius, reversed by the caller for a correlation."""
    if order < 0:
        raise ValueError("order must be non-negative")
    exponent_range = np.arange(order + 1)
    sigma2 = sigma * sigma
    x = np.arange(-radius, radius + 1)
    phi_x = np.exp(-0.5 / sigma2 * x ** 2)
    phi_x = phi_x / phi_x.sum()
    if order == 0:
        return phi_x
    # The derivative of q(x) * phi(x) is (q'(x) + q(x) * p'(x)) * phi(x),
    # p'(x) = -x / sigma^2: q's coefficients step through that map order times.
    q = np.zeros(order + 1)
    q[0] = 1
    derivative = np.diag(exponent_range[1:], 1)
    times_p = np.diag(np.ones(order) / -sigma2, -1)
    step = derivative + times_p
    for _ in range(order):
        q = step.dot(q)
    q = (x[:, None] ** exponent_range).dot(q)
    return q * phi_x


def _weights(sigma, order, truncate, radius):
    sd = float(sigma)
    half_width = int(truncate * sd + 0.5)
    if radius is not None:
        half_width = radius
    if not isinstance(half_width, numbers.Integral) or half_width < 0:
        raise ValueError("Radius must be a nonnegative integer.")
    return _gaussian_kernel1d(sigma, order, half_width)[::-1]


def gaussian_filter1d(input, sigma, axis=-1, order=0, output=None, mode="reflect", cval=0.0,
                      truncate=4.0, *, radius=None, threads=1):
    """The correlation along axis with a Gaussian of sigma (or its
    derivative of order), truncate sigmas wide on each side or radius.

    >>> gaussian_filter1d(np.array([1.0, 2.0, 3.0, 4.0, 5.0]), 1)
    array([1.42704095, 2.06782203, 3.        , 3.93217797, 4.57295905])
    """
    weights = _weights(sigma, order, truncate, radius)
    return correlate1d(input, weights, axis, output, mode, cval, 0, threads=threads)


def gaussian_filter(input, sigma, order=0, output=None, mode="reflect", cval=0.0, truncate=4.0,
                    *, radius=None, threads=1):
    """The Gaussian filter, axis after axis (sigma, order, mode and radius
    one per axis or one for all), each pass in the output's dtype.

    >>> gaussian_filter(np.arange(10, 50, 10, dtype=float).reshape(2, 2), 1)
    array([[20.63156686, 23.54385562],
           [26.45614438, 29.36843314]])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    output = _support.get_output(output, input)
    orders = _support.normalize_sequence(order, input.ndim)
    sigmas = _support.normalize_sequence(sigma, input.ndim)
    modes = _support.normalize_sequence(mode, input.ndim)
    radiuses = _support.normalize_sequence(radius, input.ndim)
    passes = []
    for axis in range(input.ndim):
        if sigmas[axis] > 1e-15:
            weights = _weights(sigmas[axis], orders[axis], truncate, radiuses[axis])
            passes.append((axis, weights, 0, _support.check_mode(modes[axis])))
    return correlate_passes(input, passes, output, cval, threads)


def _derivative(order, sigma, threads, kwargs):
    """derivative(image, axis, output, mode, cval): the Gaussian's derivative
    of order along axis, smoothing along the others."""
    def derivative(image, axis, into, axis_mode, value):
        orders = [0] * image.ndim
        orders[axis] = order
        return gaussian_filter(image, sigma, orders, into, axis_mode, value, threads=threads,
                               **kwargs)
    return derivative


def gaussian_laplace(input, sigma, output=None, mode="reflect", cval=0.0, *, threads=1,
                     **kwargs):
    """The sum over axes of the Gaussian's second derivative along each.

    >>> gaussian_laplace(np.eye(3), 1).round(4)
    array([[-0.3847,  0.0366,  0.3479],
           [ 0.0366, -0.0733,  0.0366],
           [ 0.3479,  0.0366, -0.3847]])
    """
    input = np.asarray(input)
    return laplacian(input, _derivative(2, sigma, threads, kwargs), output, mode, cval)


def gaussian_gradient_magnitude(input, sigma, output=None, mode="reflect", cval=0.0, *,
                                threads=1, **kwargs):
    """The root of the sum over axes of the squared Gaussian derivatives.

    >>> gaussian_gradient_magnitude(np.eye(3), 1).round(4)
    array([[0.1534, 0.2025, 0.1322],
           [0.2025, 0.    , 0.2025],
           [0.1322, 0.2025, 0.1534]])
    """
    input = np.asarray(input)
    return gradient_magnitude(input, _derivative(1, sigma, threads, kwargs), output, mode, cval)
