"""The subcommands: each names the package function that does its pixel work
and how far along the stack axis that work reads (None when every pixel may
depend on every other, as labelling does), which is what lets execution split
a stack into slabs."""

import importlib
import inspect
from dataclasses import dataclass
from typing import Callable, Optional

import numpy as np

from .distance import HELP as DISTANCE_HELP
from .distance import add_options as add_distance_options
from .distance import distance_work
from .errors import UsageError


def package_function(module, name):
    """The package's ``module.name``, or a UsageError when this build lacks it.

    >>> package_function("ndimage", "grey_dilation").__name__
    'grey_dilation'
    >>> package_function("ndimage", "watershed")
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: this build of zvneighborhood has no ndimage.watershed
    """
    try:
        found = getattr(importlib.import_module(f"zvneighborhood.{module}"), name, None)
    except ModuleNotFoundError:
        found = None
    if found is None:
        raise UsageError(f"this build of zvneighborhood has no {module}.{name}")
    return found


def threads_keyword(function, threads):
    """``threads`` for the functions that take it, nothing for the others.

    >>> threads_keyword(package_function("ndimage", "grey_erosion"), 4)
    {'threads': 4}
    >>> threads_keyword(package_function("morphology", "reconstruction"), 4)
    {}
    """
    return {"threads": threads} if "threads" in inspect.signature(function).parameters else {}


@dataclass(frozen=True)
class Command:
    module: str
    function: str
    #: How many footprint extents the work reads along axis 0, or None.
    passes: Optional[int]
    #: Called as compute(function, image, footprint, options) -> result.
    compute: Callable
    binary_input: bool = False
    labels_output: bool = False
    #: The help line, for the commands defined in their own files.
    help: Optional[str] = None
    #: Adds the command's own options to its parser.
    add_arguments: Optional[Callable] = None
    #: The files its own options name that it reads (refused as outputs).
    input_files: Optional[Callable] = None

    def reach(self, footprint):
        """How many planes before and after a slab its work reads, or None.

        >>> COMMANDS["open"].reach(np.ones((5, 5, 5)))
        8
        >>> COMMANDS["label"].reach(np.ones((3, 3, 3))) is None
        True
        """
        if self.passes is None:
            return None
        return self.passes * (footprint.shape[0] - 1)


def objects(count):
    """The count of labelled objects in words.

    >>> objects(1), objects(24)
    ('1 object', '24 objects')
    """
    return f"{count} object{'' if count == 1 else 's'}"


def _filter(function, image, footprint, options):
    return function(image, footprint=footprint, **threads_keyword(function, options.threads))


def _structured(function, image, footprint, options):
    structure = {} if footprint is None else {"structure": footprint}
    return function(image, **structure, **threads_keyword(function, options.threads))


def _label(function, image, footprint, options):
    labels, count = _structured(function, image, footprint, options)
    options.counted(count)
    return labels


def _reconstruct(function, image, footprint, options):
    mask = options.mask
    chosen = {} if footprint is None else {"footprint": footprint}
    return function(image, mask, method=options.method, **chosen,
                    **threads_keyword(function, options.threads))


COMMANDS = {
    "dilate": Command("ndimage", "grey_dilation", 1, _filter),
    "erode": Command("ndimage", "grey_erosion", 1, _filter),
    "open": Command("ndimage", "grey_opening", 2, _filter),
    "close": Command("ndimage", "grey_closing", 2, _filter),
    "median": Command("ndimage", "median_filter", 1, _filter),
    "label": Command("ndimage", "label", None, _label, binary_input=True, labels_output=True),
    "fill-holes": Command("ndimage", "binary_fill_holes", None, _structured, binary_input=True),
    "reconstruct": Command("morphology", "reconstruction", None, _reconstruct),
    "distance": Command("ndimage", "distance_transform_edt", None, distance_work, binary_input=True,
                        help=DISTANCE_HELP, add_arguments=add_distance_options),
}

from . import gradient, smooth  # noqa: E402 (their commands are made of Command)

COMMANDS["smooth"] = smooth.COMMAND
COMMANDS["gradient"] = gradient.COMMAND

def default_footprint(name, ndim):
    """The footprint ``name`` uses without --footprint: None lets the package
    function apply its own default (the axis-neighbors connectivity).

    >>> default_footprint("median", 3).shape
    (3, 3, 3)
    >>> default_footprint("fill-holes", 2) is None
    True
    """
    if COMMANDS[name].passes is None:
        return None
    return np.ones((3,) * ndim, dtype=bool)


def foreground(image, threshold):
    """The binary image a labelling command works on: above ``threshold``, or
    nonzero without one.

    >>> foreground(np.array([0, 3, 9]), None), foreground(np.array([0, 3, 9]), 5)
    (array([False,  True,  True]), array([False, False,  True]))
    """
    return image > threshold if threshold is not None else image != 0


from .watershed_command import WATERSHED  # noqa: E402 (it builds on Command)

COMMANDS["watershed"] = WATERSHED
