"""Reading and writing images by file extension: PNG (one 2-D grey image),
TIFF (a 2-D image or a 3-D stack), NPY and zarr (any array; a zarr store is a
folder, which a dask run reads and writes chunk by chunk). Each format is a
reader and a writer in FORMATS, so another storage joins by adding a row."""

import os

import numpy as np

from .errors import UsageError


def _read_png(path):
    from PIL import Image

    with Image.open(path) as picture:
        if picture.mode not in ("1", "L", "I", "I;16"):
            raise UsageError(f"{path}: the PNG is in colour ({picture.mode}); the tool reads "
                             "grey images (convert it to grey first)")
        image = np.asarray(picture)
    # PNG stores 16-bit grey at most, which the imaging library widens to int32.
    return image.astype(np.uint16) if image.dtype == np.int32 else image


def _png_ready(path, image):
    if image.ndim != 2:
        raise UsageError(f"{path}: a PNG holds one 2-D image, this result is "
                         f"{image.ndim}-D; write .tif or .npy")
    if image.dtype in (np.bool_, np.uint8, np.uint16):
        return image
    # Labels, and floats that hold whole numbers (as reconstruction returns),
    # fit when their range does.
    whole = image.dtype.kind in "iu" or (image.dtype.kind == "f" and
                                         np.array_equal(image, np.round(image)))
    if whole and image.size:
        low, high = image.min(), image.max()
        for narrow in (np.uint8, np.uint16):
            if low >= 0 and high <= np.iinfo(narrow).max:
                return image.astype(narrow)
    raise UsageError(f"{path}: PNG holds 8- or 16-bit unsigned whole numbers, this result "
                     f"is {image.dtype}; write .tif or .npy")


def _write_png(path, image):
    from PIL import Image

    Image.fromarray(_png_ready(path, image)).save(path)


def _read_tiff(path):
    import tifffile

    try:
        image = tifffile.imread(path)
    except (tifffile.TiffFileError, ValueError) as error:
        raise UsageError(f"{path}: not a readable TIFF ({error})") from None
    if image.ndim not in (2, 3):
        raise UsageError(f"{path}: a TIFF of shape {image.shape}; the tool reads a 2-D "
                         "grey image or a 3-D stack")
    return image


def _write_tiff(path, image):
    import tifffile

    tifffile.imwrite(path, image)


def _read_npy(path):
    try:
        return np.load(path, allow_pickle=False)
    except ValueError as error:
        raise UsageError(f"{path}: not a numpy array file ({error})") from None


def open_zarr(path):
    """The zarr array stored at ``path``, opened for reading, not read."""
    import zarr

    if not os.path.isdir(path):
        raise UsageError(f"{path}: no such file")
    try:
        array = zarr.open_array(path, mode="r")
    except ValueError as error:
        raise UsageError(f"{path}: not a zarr array ({error})") from None
    return _numbers(path, array)


def _read_zarr(path):
    return open_zarr(path)[...]


def _write_zarr(path, image):
    import zarr

    zarr.save_array(path, image)


FORMATS = {
    ".png": (_read_png, _write_png),
    ".tif": (_read_tiff, _write_tiff),
    ".tiff": (_read_tiff, _write_tiff),
    ".npy": (_read_npy, np.save),
    ".zarr": (_read_zarr, _write_zarr),
}


def is_zarr(path):
    return os.path.splitext(path)[1].lower() == ".zarr"


def _format(path):
    extension = os.path.splitext(path)[1].lower()
    if extension not in FORMATS:
        known = ", ".join(FORMATS)
        raise UsageError(f"{path}: unknown format {extension or '(no extension)'!r}; "
                         f"the tool reads and writes {known}")
    return FORMATS[extension]


def read_image(path):
    """The image in the file at ``path``, as a numpy array.

    >>> read_image("photo.jpg")
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: photo.jpg: unknown format '.jpg'; the tool reads and writes .png, .tif, .tiff, .npy, .zarr
    """
    reader, _ = _format(path)
    if not os.path.exists(path):
        raise UsageError(f"{path}: no such file")
    try:
        image = reader(path)
    except OSError as error:
        raise UsageError(f"{path}: {error.strerror or error}") from None
    return _numbers(path, image)


def _numbers(path, image):
    """image, when it holds numbers the tool takes."""
    if image.dtype.kind not in "biuf":
        raise UsageError(f"{path}: holds {image.dtype} values; the tool takes bool, integer "
                         "or real floating-point images")
    return image


def check_writable(path):
    """Fails early, before the work, when ``path`` cannot take a result.

    >>> check_writable("no/such/folder/out.tif")
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: no/such/folder/out.tif: the folder no/such/folder does not exist
    """
    _format(path)
    folder = os.path.dirname(path) or "."
    if not os.path.isdir(folder):
        raise UsageError(f"{path}: the folder {folder} does not exist")


def write_image(path, image):
    """Writes ``image`` to ``path`` in the format its extension names.

    >>> import os, tempfile
    >>> path = os.path.join(tempfile.mkdtemp(), "stack.tif")
    >>> write_image(path, np.arange(24, dtype=np.uint16).reshape(2, 3, 4))
    >>> read_image(path).shape, read_image(path).dtype
    ((2, 3, 4), dtype('uint16'))
    """
    _, writer = _format(path)
    try:
        writer(path, image)
    except OSError as error:
        raise UsageError(f"{path}: {error.strerror or error}") from None
