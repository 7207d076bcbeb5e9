"""``zvnh``: reads the images, runs the subcommand's package function on
them, writes the result and its preview; a user's mistake ends in one line
on stderr and exit status 1 (2 for a malformed command line)."""

import sys
from types import SimpleNamespace

import numpy as np

from .._errors import NeighborhoodError
from .commands import COMMANDS, default_footprint, foreground, objects, package_function
from .errors import UsageError
from .execution import run
from .footprints import parse_footprint
from .image_io import check_writable, read_image, write_image
from .parser import build_parser
from .preview import write_preview
from .progress import progress_bars

#: What the package functions raise for arguments they refuse.
_REFUSALS = (ValueError, TypeError, NotImplementedError, RuntimeError, NeighborhoodError,
             MemoryError)


def _check_outputs(arguments, ndim):
    check_writable(arguments.output)
    if arguments.output.lower().endswith(".png") and ndim != 2:
        raise UsageError(f"{arguments.output}: a PNG holds one 2-D image, the input is "
                         f"{ndim}-D; write .tif or .npy")
    if arguments.preview is not None:
        if not arguments.preview.lower().endswith(".png"):
            raise UsageError(f"--preview {arguments.preview}: the preview is a .png file")
        check_writable(arguments.preview)


def _apply(arguments):
    command = COMMANDS[arguments.command]
    image = read_image(arguments.input)
    options = SimpleNamespace(threads=arguments.threads, mask=None,
                              method=getattr(arguments, "method", None),
                              report=(lambda text: None) if arguments.quiet else
                              (lambda text: print(f"{arguments.input}: {text}")))
    if arguments.command == "reconstruct":
        options.mask = read_image(arguments.mask)
        if options.mask.shape != image.shape:
            raise UsageError(f"{arguments.mask}: shape {options.mask.shape} differs from the "
                             f"seed's {image.shape}")
    _check_outputs(arguments, image.ndim)
    footprint = (default_footprint(arguments.command, image.ndim) if arguments.footprint is None
                 else parse_footprint(arguments.footprint, image.ndim))
    function = package_function(command.module, command.function)
    work_image = foreground(image, arguments.threshold) if command.binary_input else image
    reach = None if footprint is None else command.reach(footprint)
    try:
        result = run(lambda part: command.compute(function, part, footprint, options),
                     work_image, reach, progress_bars(arguments.command, arguments.quiet))
    except _REFUSALS as error:
        raise UsageError(str(error).splitlines()[0] if str(error) else type(error).__name__)
    write_image(arguments.output, result)
    if arguments.preview is not None:
        title = arguments.command
        if command.labels_output:
            title += f": {objects(int(result.max(initial=0)))}"
        write_preview(arguments.preview, image, result, title, labels=command.labels_output)


def _describe(path):
    image = read_image(path)
    shape = " x ".join(str(extent) for extent in image.shape)
    if image.size == 0:
        return f"{path}: {shape}, {image.dtype}, empty"
    values = image.astype(np.float64, copy=False)
    return (f"{path}: {shape}, {image.dtype}, min {values.min():g}, max {values.max():g}, "
            f"mean {values.mean():.4g}, nonzero {np.count_nonzero(image)}")


def main(argv=None):
    """Runs ``zvnh`` with ``argv`` (default: the process's arguments) and
    returns the exit status.

    >>> import os, tempfile
    >>> path = os.path.join(tempfile.mkdtemp(), "ramp.npy")
    >>> np.save(path, np.arange(6).reshape(2, 3))
    >>> main(["info", path])  # doctest: +ELLIPSIS
    /...ramp.npy: 2 x 3, int64, min 0, max 5, mean 2.5, nonzero 5
    0
    """
    arguments = build_parser().parse_args(argv)
    try:
        if arguments.command == "info":
            for path in arguments.inputs:
                print(_describe(path))
        else:
            _apply(arguments)
    except UsageError as error:
        print(f"zvnh {arguments.command}: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"zvnh {arguments.command}: interrupted", file=sys.stderr)
        return 130
    return 0
