"""What a file says it holds, before its pixels are decoded."""

from dataclasses import dataclass
from typing import Callable, Optional


@dataclass(frozen=True)
class Declared:
    """A file's shape and dtype as its header states them, and how to get
    its pixels.

    >>> import numpy as np
    >>> Declared((2, 3), np.dtype(np.uint8), lambda: np.zeros((2, 3), np.uint8)).pixels().shape
    (2, 3)
    """

    shape: tuple
    dtype: object
    #: The pixels: a numpy array, or an array that decodes on slicing.
    pixels: Callable
    #: The extents of one stored chunk, for chunked stores.
    chunks: Optional[tuple] = None
