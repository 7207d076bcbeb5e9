"""NPY: any array of numbers, its header read and checked before the data
(an .npz archive, a pickle or a truncated file is refused, not loaded)."""

import contextlib
import math
import os

import numpy as np

from ..errors import UsageError
from .declared import Declared

#: The format's name in messages.
NAME = "numpy array file"


@contextlib.contextmanager
def opened(path):
    with open(path, "rb") as file:
        version = np.lib.format.read_magic(file)
        # numpy's own header parser, which reads no data (it has no public
        # name for every version).
        shape, fortran_order, dtype = np.lib.format._read_array_header(file, version)
        data_start = file.tell()
    if dtype.hasobject:
        raise UsageError(f"{path}: holds Python objects ({dtype}); the tool reads arrays of "
                         "numbers and never unpickles")

    def pixels():
        stored = os.path.getsize(path) - data_start
        needed = math.prod(shape) * dtype.itemsize
        if stored < needed:
            raise UsageError(f"{path}: truncated: the header declares {needed} bytes of data, "
                             f"the file holds {stored}")
        # Mapped, so that a reader of slabs (zvnh info) holds one slab at a time.
        if needed == 0:
            return np.zeros(shape, dtype, order="F" if fortran_order else "C")
        return np.lib.format.open_memmap(path, mode="r")

    yield Declared(tuple(shape), dtype, pixels)


def write(path, image, named):
    np.save(path, image)
