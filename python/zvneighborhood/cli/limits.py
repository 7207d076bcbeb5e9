"""The size limit: what an input may declare (its shape times its element
size) and how large a footprint may be, checked before any pixel is read or
made, so that a small file declaring a huge image is refused instead of
filling memory. ``--max-size`` raises it."""

import math
import re

import numpy as np

from .errors import UsageError

#: The default limit: 1 GiB, an image the tool handles on a laptop (the work
#: takes a few times the input: the result, and intermediates).
DEFAULT_MAX_BYTES = 2**30

_UNITS = {"": 1, "K": 2**10, "M": 2**20, "G": 2**30, "T": 2**40, "P": 2**50, "E": 2**60}


def parse_size(text):
    """Bytes from ``--max-size``'s text: a whole number, with K, M, G, T (P, E)
    for powers of 1024 (argparse turns the ValueError into a usage error).

    >>> parse_size("1G"), parse_size("512k"), parse_size("100")
    (1073741824, 524288, 100)
    >>> parse_size("1.5G")
    Traceback (most recent call last):
    ...
    ValueError: 1.5G: give a whole number of bytes >= 1, with K, M, G or T for powers of 1024
    """
    matched = re.fullmatch(r"([0-9]+)([KMGTPE]?)(i?B)?", text.strip(), re.IGNORECASE)
    if matched is None or int(matched.group(1)) < 1:
        raise ValueError(f"{text}: give a whole number of bytes >= 1, with K, M, G or T for "
                         "powers of 1024")
    return int(matched.group(1)) * _UNITS[matched.group(2).upper()]


def size_text(nbytes):
    """A byte count for a message.

    >>> size_text(1536), size_text(3 * 2**30), size_text(12)
    ('1.5 KiB', '3 GiB', '12 bytes')
    """
    for unit in ("E", "P", "T", "G", "M", "K"):
        if nbytes >= _UNITS[unit]:
            return f"{nbytes / _UNITS[unit]:.3g} {unit}iB"
    return f"{nbytes} bytes"


def check_declared(what, shape, dtype, limit):
    """Refuses ``what`` (a file, a chunk, a footprint) when the shape and
    dtype it declares take more than ``limit`` bytes.

    >>> check_declared("big.npy", (40000, 40000), np.uint8, 2**30)
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: big.npy: declares 40000 x 40000 uint8 (1.49 GiB), more than the limit of 1 GiB (raise it with --max-size)
    """
    dtype = np.dtype(dtype)
    nbytes = math.prod(int(extent) for extent in shape) * dtype.itemsize
    if nbytes > limit:
        shape_text = " x ".join(str(extent) for extent in shape) or "0-d"
        raise UsageError(f"{what}: declares {shape_text} {dtype} ({size_text(nbytes)}), more "
                         f"than the limit of {size_text(limit)} (raise it with --max-size)")
