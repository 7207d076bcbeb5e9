"""The reader layer: every file the tool reads (images, masks, footprints)
comes through here. A file's declared shape and dtype are checked (numbers,
and within the size limit, per chunk as well) before any pixel is decoded,
and whatever a decoder raises on a corrupt, truncated or hostile file
becomes one UsageError line."""

import contextlib
import os

import numpy as np

from .errors import UsageError
from .formats import format_of
from .limits import DEFAULT_MAX_BYTES, check_declared


@contextlib.contextmanager
def decoding(path, name):
    """Turns a decoder's failure on ``path`` (a ``name`` file) into one line."""
    try:
        yield
    except UsageError:
        raise
    except MemoryError:
        raise UsageError(f"{path}: not enough memory to decode it") from None
    except OSError as error:
        if error.errno is not None and error.strerror:
            raise UsageError(f"{path}: {error.strerror}") from None
        raise UsageError(f"{path}: not a readable {name} ({_reason(error)})") from None
    except Exception as error:  # noqa: BLE001 - decoders raise anything on a hostile file
        raise UsageError(f"{path}: not a readable {name} ({_reason(error)})") from None


def _reason(error):
    text = str(error).strip().splitlines()
    return f"{type(error).__name__}: {text[0]}" if text else type(error).__name__


def _check_numbers(path, dtype):
    if dtype.kind not in "biuf":
        raise UsageError(f"{path}: holds {dtype} values; the tool takes bool, integer "
                         "or real floating-point images")


@contextlib.contextmanager
def declared(path, limit=DEFAULT_MAX_BYTES):
    """The file's Declared (shape, dtype, pixels, chunks), checked; pixels
    decoded inside the ``with`` have their failures told in one line too.

    >>> import os, tempfile
    >>> path = os.path.join(tempfile.mkdtemp(), "ramp.npy")
    >>> np.save(path, np.arange(6).reshape(2, 3))
    >>> with declared(path) as found:
    ...     found.shape, found.dtype
    ((2, 3), dtype('int64'))
    >>> with declared(path, limit=40):
    ...     pass
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: /...ramp.npy: declares 2 x 3 int64 (48 bytes), more than the limit of 40 bytes (raise it with --max-size)
    """
    kind = format_of(path)
    if not os.path.lexists(path):
        raise UsageError(f"{path}: no such file")
    with decoding(path, kind.NAME), kind.opened(path) as found:
        dtype = np.dtype(found.dtype)
        _check_numbers(path, dtype)
        check_declared(path, found.shape, dtype, limit)
        if found.chunks is not None:
            check_declared(f"{path}: one chunk", found.chunks, dtype, limit)
        yield found


def decoded(path, found):
    """The file's pixels, a numpy array or one that decodes on slicing,
    refused when a decoder gave other than the header declared."""
    pixels = found.pixels()
    if tuple(pixels.shape) != tuple(found.shape) or pixels.dtype != found.dtype:
        raise UsageError(f"{path}: decoded {pixels.dtype} of shape {tuple(pixels.shape)} where the "
                         f"header declares {np.dtype(found.dtype)} of shape {tuple(found.shape)}")
    return pixels


def in_memory(pixels):
    """An array the file's pixels were decoded into (a mapped file read,
    a chunked store's chunks gathered)."""
    if type(pixels) is np.ndarray:
        return pixels
    if isinstance(pixels, np.ndarray):
        return np.array(pixels)
    return pixels[...]


def read_image(path, limit=DEFAULT_MAX_BYTES):
    """The image in the file at ``path``, as a numpy array.

    >>> read_image("photo.jpg")
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: photo.jpg: unknown format '.jpg'; the tool reads and writes .png, .tif, .tiff, .npy, .zarr
    """
    with declared(path, limit) as found:
        return in_memory(decoded(path, found))
