"""``zvnh``: reads the images, runs the subcommand's package function on
them, writes the result and its preview; a user's mistake ends in one line
on stderr and exit status 1 (2 for a malformed command line)."""

import sys
from concurrent.futures import CancelledError
from types import SimpleNamespace

import numpy as np

from .._errors import NeighborhoodError
from .chunked import cluster, read_chunked, store
from .commands import COMMANDS, default_footprint, foreground, objects, package_function
from .errors import UsageError
from .execution import run
from .footprints import parse_footprint
from .image_io import check_writable, is_zarr, read_image, write_image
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
    if arguments.dask_workers is None and arguments.scheduler is None:
        image, result, options = _compute(arguments, command, read_image, command.module,
                                          _in_slabs(arguments))
        _report_count(options, options.count)
        _write(arguments, image, result)
        return
    if is_zarr(arguments.output) and arguments.preview is not None:
        raise UsageError(f"--preview {arguments.preview}: a preview needs the whole result "
                         f"in one process; write a file other than .zarr for it")
    import dask

    with cluster(arguments.dask_workers, arguments.scheduler):
        image, result, options = _compute(arguments, command, read_chunked,
                                          f"dask.{command.module}", _whole_graph)
        try:
            if is_zarr(arguments.output):
                _report_count(options, store(arguments.output, result, options.count))
                return
            image = image.compute() if arguments.preview is not None else None
            result, count = dask.compute(result, options.count)
        except _REFUSALS as error:
            raise _refusal(arguments, result.dtype, error) from None
        except (CancelledError, OSError) as error:
            raise UsageError(f"the cluster stopped before the result was complete ({error!r})")
    _report_count(options, count)
    _write(arguments, image, result)


def _in_slabs(arguments):
    """Runs the work on the image, in slabs along a stack, behind a bar."""
    def execute(work, image, reach):
        return run(work, image, reach, progress_bars(arguments.command, arguments.quiet))
    return execute


def _whole_graph(work, image, reach):
    """The chunked work's graph, for the caller to compute."""
    return work(image)


def _compute(arguments, command, read, module, execute):
    """(image, result, options): the command's function from ``module`` on
    the image ``read`` returns, run by ``execute``; a labelling's count in
    options.count."""
    image = read(arguments.input)
    options = SimpleNamespace(threads=arguments.threads, mask=None, count=None, arguments=arguments,
                              method=getattr(arguments, "method", None),
                              report=(lambda text: None) if arguments.quiet else
                              (lambda text: print(f"{arguments.input}: {text}")))
    options.counted = lambda count: setattr(options, "count", count)
    if arguments.command == "reconstruct":
        options.mask = read(arguments.mask)
        if options.mask.shape != image.shape:
            raise UsageError(f"{arguments.mask}: shape {options.mask.shape} differs from the "
                             f"seed's {image.shape}")
    _check_outputs(arguments, image.ndim)
    footprint = (default_footprint(arguments.command, image.ndim) if arguments.footprint is None
                 else parse_footprint(arguments.footprint, image.ndim))
    function = package_function(module, command.function)
    work_image = foreground(image, arguments.threshold) if command.binary_input else image
    reach = None if footprint is None else command.reach(footprint)
    try:
        result = execute(lambda part: command.compute(function, part, footprint, options),
                         work_image, reach)
    except _REFUSALS as error:
        raise _refusal(arguments, work_image.dtype, error) from None
    return image, result, options


def _refusal(arguments, dtype, error):
    """The one-line error for what a package function refused."""
    reason = str(error).splitlines()[0] if str(error) else type(error).__name__
    return UsageError(f"{arguments.input} ({dtype}): {reason}")


def _report_count(options, count):
    if count is not None:
        options.report(objects(int(count)))


def _write(arguments, image, result):
    """Writes the result, and its preview beside the input."""
    write_image(arguments.output, result)
    if arguments.preview is not None:
        title = arguments.command
        if COMMANDS[arguments.command].labels_output:
            title += f": {objects(int(result.max(initial=0)))}"
        write_preview(arguments.preview, image, result, title,
                      labels=COMMANDS[arguments.command].labels_output)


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
