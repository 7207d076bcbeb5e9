"""The one check of a run's outputs, made before any work: each output (the
result, the preview) is a path the tool may write, and none of them is,
holds or lies inside an input or another output, through symbolic links
and hard links alike. At a .zarr output, an existing folder is replaced
only when it is a zarr array and nothing else."""

import os
import re

from .errors import UsageError
from .formats import format_of, is_zarr

#: The names in a zarr array's folder: its metadata, and chunk keys
#: ("0.3.1", or folders of digits with "/" as separator).
_ZARR_ENTRY = re.compile(r"\.zarray|\.zattrs|[0-9]+(\.[0-9]+)*")


def _only_chunks(folder):
    for _, folders, files in os.walk(folder):
        if not all(name.isdigit() for name in folders + files):
            return False
    return True


def replaceable_store(path):
    """Whether the folder at ``path`` holds a zarr array and nothing else,
    which a result may replace.

    >>> import tempfile, zarr
    >>> path = os.path.join(tempfile.mkdtemp(), "a.zarr")
    >>> _ = zarr.save_array(path, np.zeros((4, 4)), chunks=(2, 2))
    >>> replaceable_store(path)
    True
    >>> _ = open(os.path.join(path, "notes.txt"), "w").write("mine")
    >>> replaceable_store(path)
    False
    """
    entries = os.listdir(path)
    if ".zarray" not in entries:
        return False
    for entry in entries:
        full = os.path.join(path, entry)
        if os.path.islink(full) or not _ZARR_ENTRY.fullmatch(entry):
            return False
        if os.path.isdir(full) and not (entry.isdigit() and _only_chunks(full)):
            return False
    return True


def _check_writable(path, role):
    format_of(path)
    folder = os.path.dirname(path) or "."
    if not os.path.isdir(folder):
        raise UsageError(f"{path}: the folder {folder} does not exist")
    if not os.access(folder, os.W_OK | os.X_OK):
        raise UsageError(f"{path}: the folder {folder} is not writable")
    if is_zarr(path):
        if os.path.lexists(path) and not os.path.isdir(path):
            raise UsageError(f"{path}: a file is there, where the {role} is a zarr folder; "
                             "remove it or name another output")
        if os.path.isdir(path) and not replaceable_store(path):
            raise UsageError(f"{path}: a folder that is not only a zarr array is there; the "
                             f"tool replaces nothing else (remove it or name another output)")
    elif os.path.isdir(path):
        raise UsageError(f"{path}: a folder is there, where the {role} is a file")


def _overlap(first, second):
    """Whether two paths name the same file, or one lies inside the other."""
    real_first, real_second = os.path.realpath(first), os.path.realpath(second)
    if real_first == real_second:
        return True
    if (real_first.startswith(real_second + os.sep) or
            real_second.startswith(real_first + os.sep)):
        return True
    try:
        return os.path.samefile(first, second)
    except OSError:
        return False


def check_destinations(inputs, outputs):
    """Refuses, before any work, outputs that cannot take a result or that
    would overwrite an input or each other. ``outputs`` holds (path, role)
    pairs, the role "output" or "preview".

    >>> check_destinations(["in.npy"], [("./in.npy", "output")])
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: ./in.npy: the output would overwrite the input in.npy; name another file
    >>> check_destinations(["in.npy"], [("no/such/folder/out.tif", "output")])
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: no/such/folder/out.tif: the folder no/such/folder does not exist
    """
    named = [(path, "input") for path in inputs]
    for path, role in outputs:
        for other, other_role in named:
            if _overlap(path, other):
                raise UsageError(f"{path}: the {role} would overwrite the {other_role} {other}; "
                                 "name another file")
        _check_writable(path, role)
        named.append((path, role))
