"""TIFF: a 2-D grey image, or a 3-D stack of grey pages of one size and
type. Colour and palette images are refused, as PNG's are, and so is a file
whose pages differ (reading its first page alone would drop the rest)."""

import contextlib
import logging

from ..errors import UsageError
from .declared import Declared

#: The format's name in messages.
NAME = "TIFF"

_GREY = ("MINISBLACK", "MINISWHITE")


@contextlib.contextmanager
def _quiet_library(tifffile):
    """tifffile logs what it finds wrong in a file; the reading layer tells
    the user in its one line instead."""
    logger = logging.getLogger(tifffile.TiffFile.__module__)
    disabled, logger.disabled = logger.disabled, True
    try:
        yield
    finally:
        logger.disabled = disabled


@contextlib.contextmanager
def opened(path):
    import tifffile

    with _quiet_library(tifffile), tifffile.TiffFile(path) as file:
        series = file.series
        if not series:
            raise UsageError(f"{path}: the TIFF holds no image")
        if len(series) > 1:
            shapes = ", ".join(" x ".join(map(str, s.shape)) for s in series[:3])
            raise UsageError(f"{path}: the TIFF holds {len(series)} images of different sizes "
                             f"or types ({shapes}{', ...' if len(series) > 3 else ''}); the "
                             "tool reads one image or a stack of equal pages")
        page = series[0].keyframe
        photometric = getattr(page.photometric, "name", str(page.photometric))
        if page.samplesperpixel > 1 or photometric not in _GREY:
            raise UsageError(f"{path}: the TIFF is in colour ({photometric}, "
                             f"{page.samplesperpixel} samples per pixel); the tool reads grey "
                             "images (convert it to grey first)")
        image = series[0]
        if len(image.shape) not in (2, 3):
            raise UsageError(f"{path}: a TIFF of shape {image.shape}; the tool reads a 2-D "
                             "grey image or a 3-D stack")
        yield Declared(tuple(image.shape), image.dtype, image.asarray)


def write(path, image, named):
    import tifffile

    # Grey pages always: tifffile would take a last axis of 3 or 4 for colour.
    tifffile.imwrite(path, image, photometric="minisblack")
