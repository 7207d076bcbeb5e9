"""Argument handling shared by the scipy.ndimage-compatible functions: the
same normalisations, output rules and exception types as scipy.ndimage 1.10."""

import functools
import math
import operator
from collections.abc import Iterable

import numpy as np

from .. import _core

# scipy.ndimage's boundary modes, as the operations library's: the grid-
# names are aliases there.
MODES = {
    "reflect": _core.BoundaryMode.reflect,
    "grid-mirror": _core.BoundaryMode.reflect,
    "constant": _core.BoundaryMode.constant,
    "grid-constant": _core.BoundaryMode.constant,
    "nearest": _core.BoundaryMode.nearest,
    "mirror": _core.BoundaryMode.mirror,
    "wrap": _core.BoundaryMode.wrap,
    "grid-wrap": _core.BoundaryMode.wrap,
}
CONSTANT_MODES = frozenset(name for name, mode in MODES.items()
                           if mode == _core.BoundaryMode.constant)

# Element types the operations library computes in.
IMAGE_DTYPES = frozenset(_core.IMAGE_DTYPES)


def is_sequence(value):
    if isinstance(value, (int, float, str)):
        return False
    return isinstance(value, (list, tuple)) or isinstance(value, Iterable)


def normalize_sequence(value, rank):
    """value repeated rank times, or value as a list of length rank."""
    if is_sequence(value):
        normalized = list(value)
        if len(normalized) != rank:
            raise RuntimeError("sequence argument must have length equal to input rank")
        return normalized
    return [value] * rank


def check_mode(mode):
    if not isinstance(mode, str) or mode not in MODES:
        raise RuntimeError("boundary mode not supported")
    return mode


# The operations count threads in an unsigned 32-bit integer.
MAX_THREADS = 2**32 - 1


def check_single_mode(mode, sequence_refusal):
    """mode, one for every axis: a sequence raises RuntimeError with the
    peer's sequence_refusal, as filters that do not go axis by axis do."""
    if is_sequence(mode):
        raise RuntimeError(sequence_refusal)
    return check_mode(mode)


def check_threads(threads):
    """The thread count the operations take: 0 for every core."""
    threads = operator.index(threads)
    if not 0 <= threads <= MAX_THREADS:
        raise ValueError(f"threads must be 0 (every core) to {MAX_THREADS}, not {threads}")
    return threads


def real_number(value):
    """value as the float a C double argument of scipy's takes: strings are
    refused with TypeError, as there, not parsed."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"must be real number, not {type(value).__name__}")
    return float(value)


def check_image_dtype(dtype):
    if dtype not in IMAGE_DTYPES and np.dtype(dtype).newbyteorder("=") not in IMAGE_DTYPES:
        raise RuntimeError("array type not supported")


def get_output(output, input, shape=None, complex_output=False):
    """The output array as scipy.ndimage makes it from its output argument;
    a new one is left unfilled (every caller writes all of it), so that its
    pages can come from memory already mapped."""
    if shape is None:
        shape = input.shape
    if output is None:
        if complex_output:
            return np.empty(shape, dtype=np.promote_types(input.dtype, np.complex64))
        # scipy names the input's dtype: a byte-swapped one comes out native,
        # and a string one's name is no dtype.
        dtype = input.dtype
        return np.empty(shape, dtype=dtype if dtype in IMAGE_DTYPES else dtype.name)
    if isinstance(output, (type, np.dtype)):
        if complex_output and np.dtype(output).kind != "c":
            import warnings

            warnings.warn("promoting specified output dtype to complex", stacklevel=3)
            output = np.promote_types(output, np.complex64)
        return np.empty(shape, dtype=output)
    if isinstance(output, str):
        output = np.sctypeDict[output]
        if complex_output and np.dtype(output).kind != "c":
            raise RuntimeError("output must have complex dtype")
        return np.empty(shape, dtype=output)
    if output.shape != shape:
        raise RuntimeError("output shape not correct")
    if complex_output and output.dtype.kind != "c":
        raise RuntimeError("output must have complex dtype")
    return output


# Footprints the operations library built, kept for the calls that repeat
# them (a size, a connectivity, the same structure in a loop): at most
# _FOOTPRINTS of them, each of at most _KEPT_ELEMENTS elements. A larger one
# costs little beside the work it does, and would hold its offsets.
_FOOTPRINTS = 256
_KEPT_ELEMENTS = 4096


def _kept(make):
    """make(shape, elements, origins), its footprints kept when small."""
    cached = functools.lru_cache(maxsize=_FOOTPRINTS)(make)

    def footprint_of(shape, elements, origins):
        small = math.prod(shape) <= _KEPT_ELEMENTS
        return (cached if small else make)(tuple(shape), elements, tuple(origins))

    return footprint_of


@_kept
def _box(shape, _, origins):
    return _core.Footprint(np.ones(shape, bool), list(origins))


@_kept
def _mask_footprint(shape, elements, origins):
    return _core.Footprint(np.frombuffer(elements, bool).reshape(shape), list(origins))


@_kept
def _weights_footprint(shape, elements, origins):
    return _core.Footprint.weights(np.frombuffer(elements, np.float64).reshape(shape),
                                   list(origins))


def box(shape, origins):
    """The footprint of a box of shape, centred at shape // 2 + origins."""
    return _box(shape, None, origins)


def footprint(mask, origins):
    """The footprint of the true elements of a bool mask, centred at
    shape // 2 + origins."""
    return _mask_footprint(mask.shape, mask.tobytes(), origins)


def weights(array, origins):
    """The footprint of a weighted sum by a float64 array, centred at
    shape // 2 + origins."""
    return _weights_footprint(array.shape, array.tobytes(), origins)


def write_through(output, input, dtype, compute, via_double=False):
    """Runs compute(target) with a target array of dtype and input's shape
    that ends up in output: output itself when it is writable in place, of
    dtype and apart from input; otherwise a temporary copied into output as a
    C cast would convert it. via_double: into another dtype, the values go
    through float64 first, as scipy's filters that compute in double write
    them (an integer cast straight to a narrower one would wrap instead)."""
    if output.dtype == dtype and output.flags.writeable and _core.is_image_view(output) \
            and not np.may_share_memory(input, output):
        compute(output)
    else:
        target = np.empty(input.shape, dtype=np.dtype(dtype).newbyteorder("="))
        compute(target)
        if via_double and output.dtype != dtype:
            target = target.astype(np.float64)
        with np.errstate(invalid="ignore"):
            np.copyto(output, target, casting="unsafe")
    return output
