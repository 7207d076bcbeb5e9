"""``zvnh distance``: each foreground pixel's distance to the nearest
background pixel, exact Euclidean (float64, weighed by --sampling) or
chamfer (int32) under --metric."""

from .. import ndimage
from .errors import UsageError

METRICS = ("euclidean", "taxicab", "chessboard")
HELP = "distance of each foreground pixel to the nearest background pixel"


def add_options(parser):
    parser.add_argument("--metric", choices=METRICS, default="euclidean",
                        help="euclidean (exact, float64; the default) or a chamfer metric "
                             "(int32)")
    parser.add_argument("--sampling", type=float, nargs="+", metavar="S",
                        help="pixel spacing: one for every axis, or one per axis "
                             "(euclidean only)")


def distance_work(function, image, footprint, options):
    """function (the Euclidean transform) where the metric is euclidean,
    else the chamfer transform.

    >>> import numpy as np, types
    >>> options = types.SimpleNamespace(metric="taxicab", sampling=None, threads=1)
    >>> distance_work(ndimage.distance_transform_edt, np.array([[0, 1, 1]]), None, options)
    array([[0, 1, 2]], dtype=int32)
    """
    sampling = options.sampling
    if options.metric != "euclidean":
        if sampling is not None:
            raise UsageError("--sampling weighs the euclidean metric only")
        return ndimage.distance_transform_cdt(image, metric=options.metric)
    if sampling is not None and len(sampling) == 1:
        sampling = sampling[0]
    return function(image, sampling=sampling, threads=options.threads)
