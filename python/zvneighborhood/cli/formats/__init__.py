"""The file formats by extension: each a module with ``opened(path)``, a
context that declares the file's shape and dtype (and its chunks) before
any pixel is decoded, and ``write(path, image)``, which encodes an image to
a path the writer chose. Another storage joins by adding a row."""

import os

from ..errors import UsageError
from . import npy, png, tiff, zarr_store


FORMATS = {".png": png, ".tif": tiff, ".tiff": tiff, ".npy": npy, ".zarr": zarr_store}


def is_zarr(path):
    """Whether ``path`` names a zarr store.

    >>> is_zarr("volume.ZARR"), is_zarr("volume.npy")
    (True, False)
    """
    return os.path.splitext(path)[1].lower() == ".zarr"


def format_of(path):
    """The format module that ``path``'s extension names.

    >>> format_of("photo.jpg")
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: photo.jpg: unknown format '.jpg'; the tool reads and writes .png, .tif, .tiff, .npy, .zarr
    """
    extension = os.path.splitext(path)[1].lower()
    if extension not in FORMATS:
        known = ", ".join(FORMATS)
        raise UsageError(f"{path}: unknown format {extension or '(no extension)'!r}; "
                         f"the tool reads and writes {known}")
    return FORMATS[extension]
