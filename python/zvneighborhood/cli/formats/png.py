"""PNG: one 2-D grey image of 1, 8 or 16 bits; colour is refused, not
mixed into grey."""

import contextlib

import numpy as np

from ..errors import UsageError
from .declared import Declared

#: The format's name in messages.
NAME = "PNG"

#: The imaging library's modes of grey images, and the dtype each reads as.
_GREY_MODES = {"1": np.bool_, "L": np.uint8, "I": np.uint16, "I;16": np.uint16}


@contextlib.contextmanager
def opened(path):
    from PIL import Image

    # The reading layer checks the declared size against the tool's limit
    # before any pixel is decoded; the imaging library's fixed bomb limit
    # would refuse images that --max-size allows.
    library_limit, Image.MAX_IMAGE_PIXELS = Image.MAX_IMAGE_PIXELS, None
    try:
        picture = Image.open(path, formats=["PNG"])
    finally:
        Image.MAX_IMAGE_PIXELS = library_limit
    with picture:
        if picture.mode not in _GREY_MODES:
            raise UsageError(f"{path}: the PNG is in colour ({picture.mode}); the tool reads "
                             "grey images (convert it to grey first)")
        width, height = picture.size
        yield Declared((height, width), np.dtype(_GREY_MODES[picture.mode]),
                       lambda: _pixels(picture))


def _pixels(picture):
    picture.load()
    image = np.asarray(picture)
    # PNG stores 16-bit grey at most, which the imaging library widens to int32.
    return image.astype(np.uint16) if image.dtype == np.int32 else image


def _narrowed(path, image):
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


def write(path, image, named):
    """Writes ``image`` to ``path``; ``named`` is the output's name for messages."""
    from PIL import Image

    Image.fromarray(_narrowed(named, image)).save(path, format="PNG")
