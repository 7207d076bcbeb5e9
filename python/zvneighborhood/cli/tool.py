"""``zvnh``: reads the images, runs the subcommand's package function on
them, writes the result and its preview through the one writer, and only
then reports; a user's mistake ends in one line on stderr and exit status 1
(2 for a malformed command line, 130 for Ctrl-C, 128 + the signal for
SIGTERM and SIGHUP)."""

import contextlib
import os
import sys
from concurrent.futures import CancelledError
from types import SimpleNamespace

from .._errors import NeighborhoodError
from .chunked import cluster, read_chunked, store
from .commands import COMMANDS, default_footprint, foreground, objects, package_function
from .destinations import check_destinations
from .errors import UsageError
from .execution import run
from .footprints import footprint_file, parse_footprint
from .formats import is_zarr
from .parser import build_parser
from .preview import write_preview
from .progress import progress_bars
from .reading import read_image
from .signals import Terminated, terminations_raised
from .statistics import describe
from .writing import PendingOutputs, write_failure, write_into

#: What the package functions raise for arguments they refuse.
_REFUSALS = (ValueError, TypeError, NotImplementedError, RuntimeError, NeighborhoodError,
             MemoryError)

#: The exit status of a run whose report found stdout closed (128 + SIGPIPE).
_STDOUT_CLOSED = 141


class _StdoutClosed(Exception):
    """The reader of stdout went away (a pipe into ``head``)."""


def _say(text):
    try:
        print(text, flush=True)
    except BrokenPipeError:
        raise _StdoutClosed from None


def _destinations(arguments):
    inputs = [arguments.input] + ([arguments.mask] if arguments.command == "reconstruct" else [])
    if arguments.footprint is not None and footprint_file(arguments.footprint) is not None:
        inputs.append(arguments.footprint)
    command = COMMANDS[arguments.command]
    if command.input_files is not None:
        inputs += command.input_files(arguments)
    outputs = [(arguments.output, "output")]
    if arguments.preview is not None:
        if not arguments.preview.lower().endswith(".png"):
            raise UsageError(f"--preview {arguments.preview}: the preview is a .png file")
        outputs.append((arguments.preview, "preview"))
    check_destinations(inputs, outputs)


def _apply(arguments):
    command = COMMANDS[arguments.command]
    _destinations(arguments)
    with PendingOutputs() as pending:
        if arguments.dask_workers is None and arguments.scheduler is None:
            image, result, options = _compute(arguments, command, read_image, command.module,
                                              _in_slabs(arguments))
            _write(pending, arguments, image, result)
            count = options.count
        else:
            options, count = _on_cluster(arguments, command, pending)
        pending.commit()
    if count is not None:
        options.report(objects(int(count)))


def _on_cluster(arguments, command, pending):
    """Runs the command on dask; a zarr output is written by the workers
    into its temporary store, which outlives the cluster so that no worker
    writes into it after it is gone."""
    if is_zarr(arguments.output) and arguments.preview is not None:
        raise UsageError(f"--preview {arguments.preview}: a preview needs the whole result "
                         f"in one process; write a file other than .zarr for it")
    import dask
    from distributed.scheduler import KilledWorker

    with contextlib.ExitStack() as stack:
        temporary = (stack.enter_context(pending.writing(arguments.output, folder=True))
                     if is_zarr(arguments.output) else None)
        stack.enter_context(cluster(arguments.dask_workers, arguments.scheduler))
        image, result, options = _compute(arguments, command, read_chunked,
                                          f"dask.{command.module}", _whole_graph)
        try:
            if temporary is not None:
                return options, store(temporary, result, options.count)
            image = image.compute() if arguments.preview is not None else None
            result, count = dask.compute(result, options.count)
        except KilledWorker as error:
            raise UsageError(f"a worker died each time it ran one task ({_first_line(error)}); "
                             "is the machine short of memory?") from None
        except _REFUSALS as error:
            raise _refusal(arguments, result.dtype, error) from None
        except OSError as error:
            if error.errno is None:  # the cluster's connection lost
                raise _cluster_stopped(error) from None
            # A worker's write: into the output's store, or spilling its memory.
            where = arguments.output if temporary is not None else "a dask worker"
            raise UsageError(write_failure(where, error)) from None
        except CancelledError as error:
            raise _cluster_stopped(error) from None
    _write(pending, arguments, image, result)
    return options, count


def _cluster_stopped(error):
    return UsageError(f"the cluster stopped before the result was complete ({error!r})")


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
    image = read(arguments.input, arguments.max_size)
    options = SimpleNamespace(arguments=arguments, threads=arguments.threads, mask=None,
                              count=None,
                              method=getattr(arguments, "method", None),
                              metric=getattr(arguments, "metric", None),
                              sampling=getattr(arguments, "sampling", None),
                              report=(lambda text: None) if arguments.quiet else
                              (lambda text: _say(f"{arguments.input}: {text}")))
    options.counted = lambda count: setattr(options, "count", count)
    if arguments.command == "reconstruct":
        options.mask = read(arguments.mask, arguments.max_size)
        if options.mask.shape != image.shape:
            raise UsageError(f"{arguments.mask}: shape {options.mask.shape} differs from the "
                             f"seed's {image.shape}")
    if arguments.output.lower().endswith(".png") and image.ndim != 2:
        raise UsageError(f"{arguments.output}: a PNG holds one 2-D image, the input is "
                         f"{image.ndim}-D; write .tif or .npy")
    footprint = (default_footprint(arguments.command, image.ndim) if arguments.footprint is None
                 else parse_footprint(arguments.footprint, image.ndim, arguments.max_size))
    function = package_function(module, command.function)
    work_image = foreground(image, arguments.threshold) if command.binary_input else image
    reach = None if footprint is None else command.reach(footprint)
    try:
        result = execute(lambda part: command.compute(function, part, footprint, options),
                         work_image, reach)
    except _REFUSALS as error:
        raise _refusal(arguments, work_image.dtype, error) from None
    return image, result, options


def _first_line(error):
    return str(error).splitlines()[0] if str(error) else type(error).__name__


def _refusal(arguments, dtype, error):
    """The one-line error for what a package function refused."""
    return UsageError(f"{arguments.input} ({dtype}): {_first_line(error)}")


def _write(pending, arguments, image, result):
    """Writes the result, and its preview beside the input, for commit."""
    write_into(pending, arguments.output, result)
    if arguments.preview is not None:
        labels = COMMANDS[arguments.command].labels_output
        title = arguments.command
        if labels:
            title += f": {objects(int(result.max(initial=0)))}"
        with pending.writing(arguments.preview) as temporary:
            write_preview(temporary, image, result, title, labels=labels)


def _silence_stdout():
    """Points stdout at /dev/null, so that the interpreter's last flush of
    it cannot fail again."""
    with contextlib.suppress(OSError, ValueError, AttributeError):
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        os.close(devnull)


def _tell(arguments, text):
    with contextlib.suppress(OSError):
        print(f"zvnh {arguments.command}: {text}", file=sys.stderr)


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
        with terminations_raised():
            if arguments.command == "info":
                for path in arguments.inputs:
                    _say(describe(path, arguments.max_size))
            elif hasattr(arguments, "run"):
                arguments.run(arguments)
            else:
                _apply(arguments)
    except UsageError as error:
        _tell(arguments, error)
        return 1
    except KeyboardInterrupt:
        _tell(arguments, "interrupted")
        return 130
    except Terminated as ended:
        _tell(arguments, f"ended by {ended}")
        return 128 + ended.signum
    except _StdoutClosed:
        _silence_stdout()
        return _STDOUT_CLOSED
    return 0
