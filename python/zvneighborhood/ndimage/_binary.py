"""Binary morphology, as scipy.ndimage 1.10 has it: erosion, dilation,
opening, closing, propagation and hole filling, with its argument rules and
exception types. Each function also takes threads (default 1; 0 = every
core)."""

import operator

import numpy as np

from .. import _core
from . import _support
from ._morphology import generate_binary_structure


def _iterations(iterations):
    try:
        iterations = operator.index(iterations)
    except TypeError as error:
        raise TypeError("iterations parameter should be an integer") from error
    # scipy, like the operations, takes the count as a C int.
    if not -2**31 <= iterations < 2**31:
        raise OverflowError("iterations is out of the range of a C int")
    return iterations


def _structure(structure, input):
    if structure is None:
        return generate_binary_structure(input.ndim, 1)
    structure = np.asarray(structure, dtype=bool)
    if structure.ndim != input.ndim:
        raise RuntimeError("structure and input must have same dimensionality")
    if structure.size < 1:
        raise RuntimeError("structure must not be empty")
    return np.ascontiguousarray(structure)


def _origins(origin, structure):
    origins = [operator.index(o) for o in _support.normalize_sequence(origin, structure.ndim)]
    for axis_origin, extent in zip(origins, structure.shape):
        if not 0 <= extent // 2 + axis_origin < extent:
            raise ValueError("invalid origin")
    return origins


def _check_data_type(array):
    if array.dtype.newbyteorder("=") not in _support.IMAGE_DTYPES:
        raise RuntimeError("data type not supported")


def _output(output, input):
    """scipy's binary output: an array it writes into, or else a new bool
    array (a dtype given as output is ignored, as scipy ignores it)."""
    if not isinstance(output, np.ndarray):
        return np.empty(input.shape, bool)
    if output.dtype.kind == "c":
        raise TypeError("Complex output type not supported")
    if output.shape != input.shape:
        raise RuntimeError("output shape not correct")
    _check_data_type(output)
    return output


def _one_pixel_line(array):
    """A 0-d array as the view of it as one pixel of a line: a footprint of
    one element never reaches outside it, so the results agree, and the
    operations library wants at least one dimension."""
    return array.reshape(1) if array is not None and array.ndim == 0 else array


_OPERATIONS = {
    "erosion": _core.binary_erosion,
    "dilation": _core.binary_dilation,
    "opening": _core.binary_opening,
    "closing": _core.binary_closing,
}


def _reconstructs(structure, origins, mask, border_value):
    """Whether dilations until nothing changes inside a mask are the
    reconstruction by dilation of the input under the mask or the input: a
    centred, symmetric structure with its centre makes the steps an
    undirected graph, a false border adds no seed, and the pixels outside
    the mask keep the input, which is also all they give the reconstruction."""
    if mask is None or border_value or any(origins) or structure.ndim == 0:
        return False
    if any(extent % 2 == 0 for extent in structure.shape):
        return False
    centre = tuple(extent // 2 for extent in structure.shape)
    return bool(structure[centre]) and np.array_equal(structure, structure[(slice(None, None, -1),)
                                                                           * structure.ndim])


def _reconstruction(input, mask, structure):
    seed = np.not_equal(input, 0).view(np.uint8)
    limit = seed | np.not_equal(mask, 0).view(np.uint8)
    reached = np.empty(input.shape, np.uint8)
    _core.reconstruction(seed, limit, reached, _support.footprint(structure, [0] * structure.ndim),
                         _core.ReconstructionMethod.dilation)
    return reached.view(bool)


def _morph(operation, input, structure, iterations, mask, output, border_value, origin,
           brute_force, threads):
    iterations = _iterations(iterations)
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if input.dtype.kind == "c":
        raise TypeError("Complex type not supported")
    structure = _structure(structure, input)
    if mask is not None:
        mask = np.asarray(mask)
        if mask.shape != input.shape:
            raise RuntimeError("mask and input must have equal sizes")
        _check_data_type(mask)
    origins = _origins(origin, structure)
    output = _output(output, input)
    _check_data_type(input)
    border_value = bool(operator.index(border_value))
    if operation == "dilation" and iterations < 1 and _reconstructs(structure, origins, mask,
                                                                     border_value):
        output[...] = _reconstruction(input, mask, structure)
        return output
    source = _one_pixel_line(input)
    mask = _one_pixel_line(mask)
    neighbors = _support.footprint(_one_pixel_line(structure), origins or [0])
    run = _OPERATIONS[operation]
    _support.write_through(
        _one_pixel_line(output), source, output.dtype.newbyteorder("="),
        lambda target: run(source, target, neighbors, iterations, mask, border_value,
                           bool(brute_force), threads))
    return output


def binary_erosion(input, structure=None, iterations=1, mask=None, output=None, border_value=0,
                   origin=0, brute_force=False, *, threads=1):
    """Binary erosion: true where every pixel the structure marks around a
    pixel is true (outside the image, ``border_value``); repeated
    ``iterations`` times, or until nothing changes when it is below 1. Where
    ``mask`` is false a pixel keeps its input.

    >>> binary_erosion(np.array([0, 1, 1, 1, 0, 1])).astype(int)
    array([0, 0, 1, 0, 0, 0])
    """
    return _morph("erosion", input, structure, iterations, mask, output, border_value, origin,
                  brute_force, threads)


def binary_dilation(input, structure=None, iterations=1, mask=None, output=None, border_value=0,
                    origin=0, brute_force=False, *, threads=1):
    """Binary dilation: true where the reflected structure around a pixel
    meets a true pixel; iterations, mask and border as binary_erosion.

    >>> binary_dilation(np.array([0, 0, 1, 0, 0, 0]), iterations=2).astype(int)
    array([1, 1, 1, 1, 1, 0])
    """
    return _morph("dilation", input, structure, iterations, mask, output, border_value, origin,
                  brute_force, threads)


def binary_opening(input, structure=None, iterations=1, output=None, origin=0, mask=None,
                   border_value=0, brute_force=False, *, threads=1):
    """Binary erosion, then binary dilation, both ``iterations`` times.

    >>> binary_opening(np.array([1, 1, 0, 1, 1, 1, 0, 1])).astype(int)
    array([0, 0, 0, 1, 1, 1, 0, 0])
    """
    return _morph("opening", input, structure, iterations, mask, output, border_value, origin,
                  brute_force, threads)


def binary_closing(input, structure=None, iterations=1, output=None, origin=0, mask=None,
                   border_value=0, brute_force=False, *, threads=1):
    """Binary dilation, then binary erosion, both ``iterations`` times.

    >>> binary_closing(np.array([0, 1, 1, 0, 1, 1, 0, 0, 0])).astype(int)
    array([0, 1, 1, 1, 1, 1, 0, 0, 0])
    """
    return _morph("closing", input, structure, iterations, mask, output, border_value, origin,
                  brute_force, threads)


def binary_propagation(input, structure=None, mask=None, output=None, border_value=0, origin=0,
                       *, threads=1):
    """Binary dilation repeated until nothing changes, inside ``mask``: the
    parts of the mask that the true pixels of ``input`` reach.

    >>> binary_propagation(np.array([0, 1, 0, 0, 0, 0]),
    ...                    mask=np.array([1, 1, 1, 0, 1, 1])).astype(int)
    array([1, 1, 1, 0, 0, 0])
    """
    return _morph("dilation", input, structure, -1, mask, output, border_value, origin, False,
                  threads)


def binary_fill_holes(input, structure=None, output=None, origin=0, *, threads=1):
    """``input`` with its holes filled: the false pixels that the outside of
    the image does not reach through false pixels, steps being those of the
    reflected ``structure``, become true. Returns a new bool array, or None
    when ``output`` is an array it writes into.

    >>> binary_fill_holes(np.array([[1, 1, 1, 0],
    ...                             [1, 0, 1, 0],
    ...                             [1, 1, 1, 0]])).astype(int)
    array([[1, 1, 1, 0],
           [1, 1, 1, 0],
           [1, 1, 1, 0]])
    """
    threads = _support.check_threads(threads)
    input = np.asarray(input)
    if input.dtype.newbyteorder("=") not in _support.IMAGE_DTYPES:
        # scipy fills the holes of logical_not(input): numpy refuses to negate
        # strings (TypeError), and scipy an object array of the negations.
        negated = np.logical_not(input)
        _check_data_type(negated)
        input = ~negated
    structure = _structure(structure, input)
    origins = _origins(origin, structure)
    provided = isinstance(output, np.ndarray)
    target = _output(output, input)
    source = _one_pixel_line(input)
    neighbors = _support.footprint(_one_pixel_line(structure), origins or [0])
    _support.write_through(
        _one_pixel_line(target), source, target.dtype.newbyteorder("="),
        lambda into: _core.binary_fill_holes(source, into, neighbors, threads))
    return None if provided else target
