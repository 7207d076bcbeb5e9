"""The subcommand ``watershed``: the basins of an image flooded from markers
(a labels file, a count of markers on a regular grid, or the image's local
minima), as segmentation.watershed floods them."""

from .. import morphology, ndimage
from .commands import Command
from .errors import UsageError
from .reading import read_image

HELP = "watershed: label the basins flooded from markers (default: the local minima)"


def add_arguments(parser):
    parser.add_argument("--markers", metavar="FILE|N",
                        help="labels file of the markers (0: none), or a count of markers on a "
                             "regular grid; default: the image's local minima")
    parser.add_argument("--compactness", type=float, default=0.0, metavar="C",
                        help="compact watershed: C times the distance from the marker is added")
    parser.add_argument("--line", action="store_true",
                        help="leave a line of 0 between the basins")


def _markers(text, image, footprint, options):
    shape = image.shape
    if text is None:
        # The local minima, joined by the footprint when there is one.
        if footprint is None:
            return None
        return ndimage.label(morphology.local_minima(image, footprint=footprint),
                             structure=footprint)[0]
    if text.isdigit():
        return int(text)
    markers = read_image(text, options.arguments.max_size)
    if markers.shape != shape:
        raise UsageError(f"{text}: shape {markers.shape} differs from the image's {shape}")
    return markers


def _marker_files(arguments):
    text = arguments.markers
    return [] if text is None or text.isdigit() else [text]


def _watershed(function, image, footprint, options):
    arguments = options.arguments
    neighbours = {} if footprint is None else {"connectivity": footprint}
    labels = function(image, _markers(arguments.markers, image, footprint, options), **neighbours,
                      compactness=arguments.compactness, watershed_line=arguments.line)
    options.counted(len(set(labels.ravel().tolist()) - {0}))
    return labels


WATERSHED = Command("segmentation", "watershed", None, _watershed, labels_output=True,
                    help=HELP, add_arguments=add_arguments,
                    input_files=_marker_files)
