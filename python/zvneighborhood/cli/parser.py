"""The command line's grammar: the subcommands, their files and options."""

import argparse
import sys

from .._version import __version__
from .commands import COMMANDS
from .footprints import FORMS
from . import measure_table, segment_command
from .limits import DEFAULT_MAX_BYTES, parse_size, size_text

_HELP = {
    "dilate": "grey dilation (maximum over the footprint)",
    "erode": "grey erosion (minimum over the footprint)",
    "open": "grey opening: erosion, then dilation",
    "close": "grey closing: dilation, then erosion",
    "median": "median over the footprint",
    "label": "number the connected objects of the foreground",
    "fill-holes": "fill the background regions the foreground encloses",
    "reconstruct": "morphological reconstruction of SEED under (or over) MASK",
    "smooth": "Gaussian filter of --sigma pixels",
    "gradient": "magnitude of the Sobel gradient (float32), after a Gaussian of --sigma",
}


class _OneLineParser(argparse.ArgumentParser):
    """Tells a command-line mistake in one line, without the usage block."""

    def error(self, message):
        sys.stderr.write(f"{self.prog}: {message} (see {self.prog} -h)\n")
        raise SystemExit(2)


def _size(text):
    try:
        return parse_size(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _add_size_limit(parser):
    parser.add_argument("--max-size", type=_size, default=DEFAULT_MAX_BYTES, metavar="BYTES",
                        help="refuse an input (or footprint) that declares more than BYTES of "
                             "pixels, before reading it (K, M, G, T: powers of 1024; default "
                             f"{size_text(DEFAULT_MAX_BYTES).replace(' ', '')})")


def _common():
    common = argparse.ArgumentParser(add_help=False)
    _add_size_limit(common)
    common.add_argument("-f", "--footprint", metavar="TEXT",
                        help=f"{FORMS}; default: a 3-wide box for filters, the "
                             "axis-neighbor connectivity for the others")
    common.add_argument("--threads", type=int, default=1, metavar="N",
                        help="threads for the pixel work (0: every core; default 1)")
    common.add_argument("--preview", metavar="FILE.png",
                        help="also write a figure of the input beside the result")
    common.add_argument("-q", "--quiet", action="store_true",
                        help="no progress bar and no report")
    on_dask = common.add_mutually_exclusive_group()
    on_dask.add_argument("--dask-workers", type=int, metavar="N",
                         help="run chunk by chunk on a local dask cluster of N worker "
                              "processes (.zarr files are then read and written by chunks)")
    on_dask.add_argument("--scheduler", metavar="ADDRESS",
                         help="run chunk by chunk on the dask cluster whose scheduler is at "
                              "ADDRESS")
    return common


def build_parser():
    """The parser of ``zvnh``'s arguments.

    >>> arguments = build_parser().parse_args(["label", "in.png", "out.tif", "-f", "conn:8"])
    >>> arguments.command, arguments.footprint, arguments.threshold, arguments.threads
    ('label', 'conn:8', None, 1)
    """
    parser = _OneLineParser(prog="zvnh", description="N-dimensional morphology, filters and "
                            "labelling on PNG, TIFF, NPY and zarr images, by zvneighborhood.")
    parser.add_argument("--version", action="version",
                        version=f"zvnh {__version__}")
    subcommands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND",
                                        parser_class=_OneLineParser)
    common = _common()
    for name, command in COMMANDS.items():
        help_line = command.help or _HELP[name]
        sub = subcommands.add_parser(name, parents=[common], help=help_line,
                                     description=help_line)
        if name == "reconstruct":
            sub.add_argument("input", metavar="SEED")
            sub.add_argument("mask", metavar="MASK")
            sub.add_argument("--method", choices=("dilation", "erosion"), default="dilation")
        else:
            sub.add_argument("input", metavar="INPUT")
        sub.add_argument("output", metavar="OUTPUT")
        if command.add_arguments:
            command.add_arguments(sub)
        if command.binary_input:
            sub.add_argument("--threshold", type=float, metavar="T",
                             help="foreground: pixels above T (default: nonzero pixels)")
    info = subcommands.add_parser("info", help="shape, type and value range of images",
                                  description="shape, type and value range of images")
    info.add_argument("inputs", nargs="+", metavar="INPUT")
    _add_size_limit(info)
    _add_size_limit(measure_table.register(subcommands))
    _add_size_limit(segment_command.register(subcommands))
    return parser
