"""The separable filters chunk by chunk: each chunk grown along each axis
by that axis' kernel reach (a chain of passes reads no farther along an
axis than its own pass), the whole-array function run with the mode, the
chunk kept."""

from ...ndimage import _support
from ._local import _local, _named


def _gaussian_extents(ndim, sigma, truncate=4.0, radius=None):
    """Each axis' kernel extent, 2 * radius + 1, as gaussian_filter chooses
    the radius (its validation is the whole-array function's)."""
    sigmas = _support.normalize_sequence(sigma, ndim)
    radii = _support.normalize_sequence(radius, ndim)
    return [2 * (int(truncate * float(s) + 0.5) if r is None else int(r)) + 1 if s > 1e-15 else 1
            for s, r in zip(sigmas, radii)]


def gaussian_filter(input, sigma, order=0, output=None, mode="reflect", cval=0.0, truncate=4.0,
                    *, radius=None, threads=1):
    return _local("gaussian_filter", input,
                  _gaussian_extents(input.ndim, sigma, truncate, radius), 1, sigma=sigma,
                  order=order, output=output, mode=mode, cval=cval, truncate=truncate,
                  radius=radius, threads=threads)


def uniform_filter(input, size=3, output=None, mode="reflect", cval=0.0, origin=0, *, threads=1):
    extents = [int(s) for s in _support.normalize_sequence(size, input.ndim)]
    return _local("uniform_filter", input, extents, 1, size=size, output=output, mode=mode,
                  cval=cval, origin=origin, threads=threads)


def _edge(name):
    def chunked(input, axis=-1, output=None, mode="reflect", cval=0.0, *, threads=1):
        return _local(name, input, [3] * input.ndim, 1, axis=axis, output=output, mode=mode,
                      cval=cval, threads=threads)
    return _named(chunked, name, 1)


def laplace(input, output=None, mode="reflect", cval=0.0, *, threads=1):
    return _local("laplace", input, [3] * input.ndim, 1, output=output, mode=mode, cval=cval,
                  threads=threads)


def _gaussian_sum(name):
    def chunked(input, sigma, output=None, mode="reflect", cval=0.0, *, threads=1, **kwargs):
        extents = _gaussian_extents(input.ndim, sigma, kwargs.get("truncate", 4.0),
                                    kwargs.get("radius"))
        return _local(name, input, extents, 1, sigma=sigma, output=output, mode=mode, cval=cval,
                      threads=threads, **kwargs)
    return _named(chunked, name, 1)


gaussian_filter = _named(gaussian_filter, "gaussian_filter", 1)
uniform_filter = _named(uniform_filter, "uniform_filter", 1)
laplace = _named(laplace, "laplace", 1)
sobel = _edge("sobel")
prewitt = _edge("prewitt")
gaussian_laplace = _gaussian_sum("gaussian_laplace")
gaussian_gradient_magnitude = _gaussian_sum("gaussian_gradient_magnitude")
