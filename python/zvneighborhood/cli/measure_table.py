"""``zvnh measure``: the properties of every labelled object of a label
image (2-D or 3-D), one CSV row per label, as regionprops_table names them."""

import csv

import numpy as np

from .destinations import check_destinations
from .errors import UsageError
from .reading import read_image
from .writing import PendingOutputs

DEFAULT_PROPERTIES = "label,area,centroid,bbox"


def register(subcommands):
    """Adds the subcommand to the parser's subcommands; returns its parser."""
    sub = subcommands.add_parser(
        "measure", help="properties of each labelled object, as a CSV table",
        description="properties of each labelled object of LABELS (an integer image), one CSV row "
                    "per label: label, area, bbox, area_bbox, centroid, centroid_local, "
                    "centroid_weighted, equivalent_diameter_area, extent, intensity_max, "
                    "intensity_mean, intensity_min, moments, moments_central, inertia_tensor, "
                    "inertia_tensor_eigvals")
    sub.add_argument("labels", metavar="LABELS")
    sub.add_argument("output", metavar="OUTPUT.csv")
    sub.add_argument("--intensity", metavar="IMAGE", help="the image the intensity properties read")
    sub.add_argument("--properties", default=DEFAULT_PROPERTIES, metavar="A,B,...",
                     help=f"comma-separated property names (default {DEFAULT_PROPERTIES})")
    sub.add_argument("--threads", type=int, default=1, metavar="N",
                     help="threads for the pixel work (0: every core; default 1)")
    sub.add_argument("-q", "--quiet", action="store_true", help="no report")
    sub.set_defaults(run=run)
    return sub


def table(labels, intensity, properties, threads):
    """The columns of the CSV table, by name.

    >>> table(np.array([[1, 1, 0], [0, 2, 2]]), None, "label,area", 1)
    {'label': array([1, 2]), 'area': array([2, 2])}
    """
    from ..measure import regionprops_table

    if labels.dtype.kind not in "iu":
        raise UsageError(f"the labels must be an integer image, not {labels.dtype}")
    if labels.ndim not in (2, 3):
        raise UsageError(f"the labels must be a 2-D or 3-D image, not {labels.ndim}-D")
    if intensity is not None and intensity.shape != labels.shape:
        raise UsageError(f"the intensity image is {intensity.shape}, the labels {labels.shape}")
    names = [name.strip() for name in properties.split(",") if name.strip()]
    if {"coords", "slice"} & set(names):
        raise UsageError("coords and slice do not fit a CSV column")
    try:
        return regionprops_table(labels, intensity, names, threads=threads)
    except (AttributeError, NotImplementedError, ValueError) as error:
        raise UsageError(str(error)) from error


def run(arguments):
    if not arguments.output.endswith(".csv"):
        raise UsageError(f"{arguments.output}: the table is written as .csv")
    inputs = [arguments.labels] + ([arguments.intensity] if arguments.intensity else [])
    check_destinations(inputs, [(arguments.output, "table")])
    labels = read_image(arguments.labels, arguments.max_size)
    intensity = read_image(arguments.intensity, arguments.max_size) if arguments.intensity else None
    columns = table(labels, intensity, arguments.properties, arguments.threads)
    with PendingOutputs() as pending:
        with pending.writing(arguments.output) as temporary:
            with open(temporary, "w", newline="") as stream:
                writer = csv.writer(stream)
                writer.writerow(columns)
                writer.writerows(zip(*(column.tolist() for column in columns.values())))
        pending.commit()
    if not arguments.quiet:
        count = len(next(iter(columns.values()))) if columns else 0
        print(f"{count} object{'' if count == 1 else 's'} measured into {arguments.output}")
