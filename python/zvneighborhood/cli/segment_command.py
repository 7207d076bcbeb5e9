"""``zvnh segment INPUT LABELS --table objects.csv``: the objects of an
image segmented end to end by segmentation.segment (smooth, threshold,
open, fill holes, small objects, distance, peaks, watershed, measure), each
step's parameter an option whose default and help come from
SegmentationSettings; the labels, the table and the preview written
together through the one writer."""

import csv
import dataclasses
from concurrent.futures import CancelledError

from ..segmentation import _pipeline
from .chunked import cluster, read_chunked, store
from .destinations import check_destinations
from .errors import UsageError
from .formats import is_zarr
from .preview import write_preview
from .progress import progress_bars
from .reading import read_image
from .writing import PendingOutputs, write_into

_FLAGS = {bool: "store_true"}


def _option(parser, setting):
    flag = "--" + setting.name.replace("_", "-")
    help_text = _pipeline.setting_help(setting.name)
    if setting.name == "properties":
        parser.add_argument(flag, default=",".join(setting.default), metavar="A,B,...",
                            help=f"{help_text} (default {','.join(setting.default)})")
    elif setting.type in ("bool", bool):
        if setting.default:
            parser.add_argument("--no-" + flag[2:], dest=setting.name, action="store_false",
                                help=f"do not {help_text}")
        else:
            parser.add_argument(flag, action="store_true", help=help_text)
    else:
        kind = float if setting.name in ("sigma", "threshold", "compactness") else int
        parser.add_argument(flag, type=kind, default=setting.default,
                            metavar=setting.name.upper()[0],
                            help=f"{help_text} (default {setting.default})")


def register(subcommands):
    """Adds the subcommand to the parser's subcommands; returns its parser."""
    sub = subcommands.add_parser(
        "segment", help="segment bright objects end to end: labels and a CSV table",
        description="segments the bright objects of INPUT (2-D or 3-D) as scikit-image's "
                    "watershed example does: smooth, threshold, open, fill holes, drop small "
                    "objects, distance, peaks, watershed; writes the labels and the table")
    sub.add_argument("input", metavar="INPUT")
    sub.add_argument("output", metavar="LABELS")
    sub.add_argument("--table", metavar="OBJECTS.csv", help="also write the objects' table")
    for setting in dataclasses.fields(_pipeline.SegmentationSettings):
        _option(sub, setting)
    sub.add_argument("--threads", type=int, default=1, metavar="N",
                     help="threads for the pixel work (0: every core; default 1)")
    on_dask = sub.add_mutually_exclusive_group()
    on_dask.add_argument("--dask-workers", type=int, metavar="N",
                         help="run chunk by chunk on a local dask cluster of N worker processes "
                              "(.zarr files are then read and written by chunks; the watershed "
                              "floods the assembled volume)")
    on_dask.add_argument("--scheduler", metavar="ADDRESS",
                         help="run chunk by chunk on the dask cluster whose scheduler is at "
                              "ADDRESS")
    sub.add_argument("--preview", metavar="FILE.png",
                     help="also write a figure of the input beside the labels")
    sub.add_argument("-q", "--quiet", action="store_true", help="no progress bar and no report")
    sub.set_defaults(run=run)
    return sub


def _settings(arguments):
    values = {setting.name: getattr(arguments, setting.name)
              for setting in dataclasses.fields(_pipeline.SegmentationSettings)}
    values["properties"] = tuple(name.strip() for name in values["properties"].split(",")
                                 if name.strip())
    try:
        return _pipeline.SegmentationSettings(**values)
    except ValueError as error:
        raise UsageError(str(error)) from None


def _outputs(arguments):
    outputs = [(arguments.output, "output")]
    if arguments.table is not None:
        if not arguments.table.endswith(".csv"):
            raise UsageError(f"--table {arguments.table}: the table is written as .csv")
        outputs.append((arguments.table, "table"))
    if arguments.preview is not None:
        if not arguments.preview.lower().endswith(".png"):
            raise UsageError(f"--preview {arguments.preview}: the preview is a .png file")
        outputs.append((arguments.preview, "preview"))
    check_destinations([arguments.input], outputs)


def _write_table(pending, path, columns):
    with pending.writing(path) as temporary:
        with open(temporary, "w", newline="") as stream:
            writer = csv.writer(stream)
            writer.writerow(columns)
            writer.writerows(zip(*(column.tolist() for column in columns.values())))


def _segmented(arguments, settings, pending):
    """(image, Segmentation, object count): in this process (the labels
    then written by the caller), or on a dask cluster whose workers write a
    zarr output into its temporary store (the labels then None)."""
    if arguments.dask_workers is None and arguments.scheduler is None:
        image = read_image(arguments.input, arguments.max_size)
        _check_output_rank(arguments, image)
        found = _run_steps(arguments, settings, image, _pipeline.segment)
        return image, found, int(found.labels.max(initial=0))
    if is_zarr(arguments.output) and arguments.preview is not None:
        raise UsageError(f"--preview {arguments.preview}: a preview needs the whole image in "
                         f"one process; write labels other than .zarr for it")
    from distributed.scheduler import KilledWorker

    from ..dask import segmentation as chunked

    try:
        chunked.check_settings(settings)
    except NotImplementedError as error:
        raise UsageError(f"--dask-workers: {error}") from None
    with cluster(arguments.dask_workers, arguments.scheduler):
        image = read_chunked(arguments.input, arguments.max_size)
        _check_output_rank(arguments, image)
        try:
            found = _run_steps(arguments, settings, image, chunked.segment)
            count = int(found.labels.max().compute()) if found.labels.size else 0
            if is_zarr(arguments.output):
                with pending.writing(arguments.output, folder=True) as temporary:
                    store(temporary, found.labels, None)
                found.labels = None
            else:
                found.labels = found.labels.compute()
            if arguments.preview is not None:
                image = image.compute()
        except KilledWorker as error:
            raise UsageError(f"a worker died each time it ran one task ({_first_line(error)}); "
                             "is the machine short of memory?") from None
        except (OSError, CancelledError) as error:
            if isinstance(error, OSError) and error.errno is not None:
                raise
            raise UsageError(f"the cluster stopped before the result was complete "
                             f"({error!r})") from None
    return image, found, count


def _check_output_rank(arguments, image):
    if arguments.output.lower().endswith(".png") and image.ndim != 2:
        raise UsageError(f"{arguments.output}: a PNG holds one 2-D image, the input is "
                         f"{image.ndim}-D; write .tif or .npy")


def _first_line(error):
    return str(error).splitlines()[0] if str(error) else type(error).__name__


def _run_steps(arguments, settings, image, segment):
    with progress_bars("segment", arguments.quiet)(len(_pipeline.steps_run(settings))) as bar:
        try:
            return segment(image, settings, threads=arguments.threads,
                           progress=lambda name: bar.update(1))
        except (ValueError, TypeError, NotImplementedError, MemoryError) as error:
            raise UsageError(f"{arguments.input} ({image.dtype}): {_first_line(error)}") from None


def run(arguments):
    settings = _settings(arguments)
    _outputs(arguments)
    with PendingOutputs() as pending:
        image, found, count = _segmented(arguments, settings, pending)
        if found.labels is not None:
            write_into(pending, arguments.output, found.labels)
        if arguments.table is not None:
            _write_table(pending, arguments.table, found.table)
        if arguments.preview is not None:
            with pending.writing(arguments.preview) as temporary:
                write_preview(temporary, image, found.labels,
                              f"segment: {count} object{'' if count == 1 else 's'}", labels=True)
        pending.commit()
    if not arguments.quiet:
        print(f"{arguments.input}: threshold {found.threshold:g}, {count} "
              f"object{'' if count == 1 else 's'}")
