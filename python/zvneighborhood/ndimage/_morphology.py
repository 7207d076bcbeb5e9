"""Grey morphology and structuring elements, as scipy.ndimage 1.10 has them.
Each function also takes threads (default 1; 0 = every core)."""

import functools
import math
import numbers
import operator
import warnings

import numpy as np

from .._neighborhood import Neighborhood
from . import _support
from ._extremes import extreme

_MISSING = "size, footprint, or structure must be specified"


def generate_binary_structure(rank, connectivity):
    """A 3 x ... x 3 bool structure of ``rank`` dimensions: the elements at
    most ``connectivity`` steps along the axes away from the centre.

    >>> generate_binary_structure(2, 1).astype(int)
    array([[0, 1, 0],
           [1, 1, 1],
           [0, 1, 0]])
    """
    if connectivity < 1:
        connectivity = 1
    if rank < 1:
        return np.array(True, dtype=bool)
    if math.isnan(connectivity):
        return np.zeros((3,) * rank, dtype=bool)  # no distance is at most NaN
    steps = rank if connectivity >= rank else math.floor(connectivity)
    return _structure_of(operator.index(rank), steps).copy()


@functools.lru_cache(maxsize=64)
def _structure_of(rank, steps):
    """generate_binary_structure's array, read-only: made once for each, as
    each call without a structure asks for one."""
    offsets = Neighborhood.from_connectivity(rank, steps).offsets
    structure = np.zeros((3,) * rank, dtype=bool)
    structure[tuple((offsets + 1).T)] = True
    structure.flags.writeable = False
    return structure


def iterate_structure(structure, iterations, origin=None):
    """The structure dilated by itself ``iterations - 1`` times (with its
    origin scaled by ``iterations`` when one is given).

    >>> iterate_structure(generate_binary_structure(2, 1), 2).astype(int)
    array([[0, 0, 1, 0, 0],
           [0, 1, 1, 1, 0],
           [1, 1, 1, 1, 1],
           [0, 1, 1, 1, 0],
           [0, 0, 1, 0, 0]])
    """
    structure = np.asarray(structure)
    if iterations < 2:
        return structure.copy()
    repeats = iterations - 1
    shape = [extent + repeats * (extent - 1) for extent in structure.shape]
    corner = [repeats * (extent // 2) for extent in structure.shape]
    window = tuple(slice(c, c + extent) for c, extent in zip(corner, structure.shape))
    out = np.zeros(shape, bool)
    out[window] = structure != 0
    # The structure as scipy's dilation takes it (refusing strings), which
    # need not agree with structure != 0 (a datetime array against 0 is True).
    footprint = np.asarray(structure, dtype=bool)
    if footprint.any():
        for _ in range(repeats):
            out = extreme("dilation", out, None, footprint, None, None, "constant", 0.0, 0, 1,
                          None)
    else:
        out[...] = False  # a dilation by nothing reaches nothing
    if origin is None:
        return out
    origin = _support.normalize_sequence(origin, structure.ndim)
    return out, [iterations * o for o in origin]


def grey_erosion(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                 cval=0.0, origin=0, *, threads=1):
    """Grey erosion: the minimum of input(x + d) - structure(d) over the
    footprint, centred at shape // 2 + origin.

    >>> grey_erosion(np.array([5, 3, 8, 1, 7]), size=3)
    array([3, 3, 1, 1, 1])
    """
    return extreme("erosion", input, size, footprint, structure, output, mode, cval, origin,
                   threads, ValueError(_MISSING))


def _extent_scipy_reads(axis, size, footprint, structure):
    """The extent along axis that scipy's grey_dilation reads to move the
    origin: IndexError for a footprint of fewer axes, TypeError when it
    tests the parity of a fractional size."""
    if footprint is not None:
        extent = np.shape(footprint)[axis]
    elif structure is not None:
        extent = np.shape(structure)[axis]
    else:
        extent = size if np.isscalar(size) else size[axis]
    return extent, extent & 1


def _refuse_as_scipy_moves_the_origin(input, size, footprint, structure, origin):
    """scipy's grey_dilation first moves the origin to its erosion's frame
    and fails there its own way; a fractional origin, too, is refused with
    ValueError where the moved origin falls outside the extent (the
    operations take integers only)."""
    if size is None and footprint is None and structure is None:
        return
    if type(origin) is int:
        # The common calls, which pass: an integer origin fails only where
        # the footprint lacks an axis of the input or the size is fractional.
        shaped = footprint if footprint is not None else structure
        if shaped is None and type(size) is int \
                or shaped is not None and np.ndim(shaped) >= np.ndim(input):
            return
    for axis, axis_origin in enumerate(_support.normalize_sequence(origin, np.ndim(input))):
        extent, odd = _extent_scipy_reads(axis, size, footprint, structure)
        moved = -axis_origin - (1 - odd)
        if not isinstance(axis_origin, numbers.Integral) \
                and not 0 <= extent // 2 + moved < extent:
            raise ValueError("invalid origin")


def grey_dilation(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                  cval=0.0, origin=0, *, threads=1):
    """Grey dilation: the maximum of input(x - d) + structure(d) over the
    footprint (the footprint reflected), as scipy.ndimage defines it.

    >>> grey_dilation(np.array([5, 3, 8, 1, 7]), size=3)
    array([5, 8, 8, 8, 7])
    """
    _refuse_as_scipy_moves_the_origin(input, size, footprint, structure, origin)
    return extreme("dilation", input, size, footprint, structure, output, mode, cval, origin,
                   threads, ValueError(_MISSING))


def _warn_size_ignored(size, footprint):
    if size is not None and footprint is not None:
        warnings.warn("ignoring size because footprint is set", UserWarning, stacklevel=3)


def _in_one_call(operation, input, size, footprint, structure, output, mode, cval, origin,
                 threads):
    """The composite operation in one call of the operations library, or
    NotImplemented where scipy's composition must be followed step by step."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)
        return extreme(operation, input, size, footprint, structure, output, mode, cval, origin,
                       threads, ValueError(_MISSING))


def _check_opening(input, size, footprint, structure):
    _warn_size_ignored(size, footprint)
    if footprint is None and structure is None and size is not None \
            and (np.isscalar(size) or len(size) == np.ndim(input)):
        # scipy's erosion truncates a fractional size; its dilation then refuses it.
        for axis in range(np.ndim(input)):
            _extent_scipy_reads(axis, size, None, None)


def _composed(composite, first, then, input, arguments, output, mode, cval, origin, threads):
    """first, then then, by one footprint: in one call where the operations
    library gives scipy's composition, else step by step."""
    done = _in_one_call(composite, input, *arguments, output, mode, cval, origin, threads)
    if done is not NotImplemented:
        return done
    halfway = _in_one_call(first, input, *arguments, None, mode, cval, origin, threads)
    return _in_one_call(then, halfway, *arguments, output, mode, cval, origin, threads)


def _opening(input, *arguments):
    return _composed("opening", "erosion", "dilation", input, *arguments)


def _closing(input, *arguments):
    return _composed("closing", "dilation", "erosion", input, *arguments)


def grey_opening(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                 cval=0.0, origin=0, *, threads=1):
    """Grey erosion, then grey dilation.

    >>> grey_opening(np.array([1, 9, 1, 5, 5, 5, 1]), size=3)
    array([1, 1, 1, 5, 5, 5, 1])
    """
    _check_opening(input, size, footprint, structure)
    return _opening(input, (size, footprint, structure), output, mode, cval, origin, threads)


def grey_closing(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                 cval=0.0, origin=0, *, threads=1):
    """Grey dilation, then grey erosion.

    >>> grey_closing(np.array([5, 1, 5, 5, 9, 5, 5]), size=3)
    array([5, 5, 5, 5, 9, 5, 5])
    """
    _warn_size_ignored(size, footprint)
    _refuse_as_scipy_moves_the_origin(input, size, footprint, structure, origin)
    return _closing(input, (size, footprint, structure), output, mode, cval, origin, threads)


def morphological_gradient(input, size=None, footprint=None, structure=None, output=None,
                           mode="reflect", cval=0.0, origin=0, *, threads=1):
    """Grey dilation minus grey erosion (integers wrap, as numpy subtracts).

    >>> morphological_gradient(np.array([0, 0, 4, 0, 0]), size=3)
    array([0, 4, 4, 4, 0])
    """
    arguments = (size, footprint, structure)
    if output is None or isinstance(output, np.ndarray):
        # scipy ignores an output dtype, giving the input's.
        _refuse_as_scipy_moves_the_origin(input, *arguments, origin)
        result = _in_one_call("gradient", input, *arguments, output, mode, cval, origin, threads)
        if result is not NotImplemented:
            _warn_size_ignored(size, footprint)
            return result
    dilated = grey_dilation(input, *arguments, None, mode, cval, origin, threads=threads)
    if isinstance(output, np.ndarray):
        grey_erosion(input, *arguments, output, mode, cval, origin, threads=threads)
        return np.subtract(dilated, output, output)
    return dilated - grey_erosion(input, *arguments, None, mode, cval, origin, threads=threads)


def _top_hat(operation, input, arguments, output, mode, cval, origin, threads):
    """The top-hat in one call, or NotImplemented where scipy's composition
    differs: written over its own input, scipy's difference is of the
    composition with itself."""
    if isinstance(output, np.ndarray) and np.may_share_memory(input, output):
        return NotImplemented
    return _in_one_call(operation, input, *arguments, output, mode, cval, origin, threads)


def white_tophat(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                 cval=0.0, origin=0, *, threads=1):
    """input minus its grey opening (exclusive or for bool images).

    >>> white_tophat(np.array([1, 9, 1, 5, 5, 5, 1]), size=3)
    array([0, 8, 0, 0, 0, 0, 0])
    """
    input = np.asarray(input)
    arguments = (size, footprint, structure)
    _check_opening(input, *arguments)
    result = _top_hat("white_tophat", input, arguments, output, mode, cval, origin, threads)
    if result is not NotImplemented:
        return result
    opened = _opening(input, arguments, output, mode, cval, origin, threads)
    if input.dtype == np.bool_ and opened.dtype == np.bool_:
        return np.bitwise_xor(input, opened, out=opened)
    return np.subtract(input, opened, out=opened)


def black_tophat(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                 cval=0.0, origin=0, *, threads=1):
    """The grey closing minus input (exclusive or for bool images).

    >>> black_tophat(np.array([5, 1, 5, 5, 9, 5, 5]), size=3)
    array([0, 4, 0, 0, 0, 0, 0])
    """
    input = np.asarray(input)
    arguments = (size, footprint, structure)
    _warn_size_ignored(size, footprint)
    _refuse_as_scipy_moves_the_origin(input, *arguments, origin)
    result = _top_hat("black_tophat", input, arguments, output, mode, cval, origin, threads)
    if result is not NotImplemented:
        return result
    closed = _closing(input, arguments, output, mode, cval, origin, threads)
    if input.dtype == np.bool_ and closed.dtype == np.bool_:
        return np.bitwise_xor(closed, input, out=closed)
    return np.subtract(closed, input, out=closed)
