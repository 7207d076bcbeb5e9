"""zarr: any array, in a folder of chunks (version 2 stores). The metadata
is checked before zarr reads it, since zarr trusts it: a chunk extent of 0
divides by zero, a negative one reads memory that was never written, and a
store without a fill value leaves its missing chunks uninitialised."""

import contextlib
import json
import os

from ..errors import UsageError
from .declared import Declared

#: The format's name in messages.
NAME = "zarr array"


def _whole_numbers(values, least):
    return isinstance(values, list) and all(
        isinstance(value, int) and not isinstance(value, bool) and value >= least
        for value in values)


def _metadata(path):
    metadata_path = os.path.join(path, ".zarray")
    if not os.path.isfile(metadata_path):
        raise UsageError(f"{path}: not a zarr array (it has no .zarray)")
    with open(metadata_path, "rb") as file:
        metadata = json.load(file)
    if not isinstance(metadata, dict):
        raise UsageError(f"{path}: .zarray is not a JSON object")
    shape, chunks = metadata.get("shape"), metadata.get("chunks")
    if not _whole_numbers(shape, 0):
        raise UsageError(f"{path}: .zarray's shape {shape!r} is not a list of whole numbers >= 0")
    if not _whole_numbers(chunks, 1) or len(chunks) != len(shape):
        raise UsageError(f"{path}: .zarray's chunks {chunks!r} are not {len(shape)} whole "
                         "numbers >= 1")
    return metadata


@contextlib.contextmanager
def opened(path):
    import zarr

    if not os.path.isdir(path):
        raise UsageError(f"{path}: no such file" if not os.path.lexists(path) else
                         f"{path}: a file, where a zarr store is a folder")
    _metadata(path)
    array = zarr.open_array(path, mode="r")
    if array.fill_value is None and array.nchunks_initialized < array.nchunks:
        raise UsageError(f"{path}: {array.nchunks - array.nchunks_initialized} of its "
                         f"{array.nchunks} chunks are missing and it has no fill value for them")
    yield Declared(tuple(array.shape), array.dtype, lambda: array, chunks=tuple(array.chunks))


def write(path, image, named):
    import zarr

    zarr.save_array(path, image)
