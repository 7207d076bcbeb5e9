"""``zvnh gradient``: the magnitude of the Sobel gradient, in float32, of
the image smoothed first by a Gaussian of --sigma pixels (0, the default:
not smoothed)."""

import numpy as np

from .commands import Command, package_function, threads_keyword

SIGMA = (("--sigma",), {"type": float, "default": 0.0, "metavar": "S",
                        "help": "smooth first by a Gaussian of S pixels (default 0: not)"})


def _add_sigma(parser):
    flags, settings = SIGMA
    parser.add_argument(*flags, **settings)


def _gradient(function, image, footprint, options):
    if not options.arguments.sigma >= 0:
        raise ValueError(f"--sigma {options.arguments.sigma}: a sigma is at least 0")
    threads = threads_keyword(function, options.threads)
    image = image.astype(np.float32)
    if options.arguments.sigma > 0:
        # From the package the command's function comes from: chunked on dask.
        module = "ndimage" if isinstance(image, np.ndarray) else "dask.ndimage"
        image = package_function(module, "gaussian_filter")(image, options.arguments.sigma,
                                                            **threads)
    squares = sum(function(image, axis, **threads) ** 2 for axis in range(image.ndim))
    return np.sqrt(squares)


COMMAND = Command("ndimage", "sobel", None, _gradient, add_arguments=_add_sigma)
