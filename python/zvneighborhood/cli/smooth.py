"""``zvnh smooth``: the Gaussian filter of the image, of --sigma pixels,
in the image's dtype."""

from .commands import Command, threads_keyword

SIGMA = (("--sigma",), {"type": float, "default": 1.0, "metavar": "S",
                        "help": "the Gaussian's standard deviation in pixels (default 1)"})


def _add_sigma(parser):
    flags, settings = SIGMA
    parser.add_argument(*flags, **settings)


def _smooth(function, image, footprint, options):
    if not options.arguments.sigma >= 0:
        raise ValueError(f"--sigma {options.arguments.sigma}: a sigma is at least 0")
    return function(image, options.arguments.sigma,
                    **threads_keyword(function, options.threads))


# The Gaussian reaches 4 sigmas: the whole image at once rather than slabs.
COMMAND = Command("ndimage", "gaussian_filter", None, _smooth, add_arguments=_add_sigma)
