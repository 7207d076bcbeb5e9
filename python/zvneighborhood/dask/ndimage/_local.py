"""The local operations: each output pixel a function of the input within
the footprint's reach, computed chunk by chunk over overlapping chunks."""

import functools

import numpy as np

from ...ndimage import _support
from .._overlap import as_dask, check_output, map_with_overlap, reach
from .._whole import whole_array_function
from ._repeated import repeated


def _extents(ndim, size=None, footprint=None, structure=None):
    """The footprint's extent along each axis, as the whole-array functions
    choose the footprint (its validation is theirs)."""
    for array in (footprint, structure):
        if array is not None:
            return list(np.shape(array))
    if size is None:
        return [0] * ndim
    return [int(extent) for extent in _support.normalize_sequence(size, ndim)]


def _local(name, input, extents, passes, masks=(), **arguments):
    """The whole-array function `name` over input's chunks, each grown by
    passes times the footprint's reach (a composite operation or repeated
    iterations read that far); masks are arrays of input's shape the
    function takes as keywords."""
    function = whole_array_function("ndimage", name)
    input = as_dask(input)
    check_output(arguments.get("output"))
    mask_names = [mask_name for mask_name, mask in masks if mask is not None]
    mask_arrays = [as_dask(mask) for _, mask in masks if mask is not None]
    # One pixel through the whole-array function raises its errors now, not
    # on the workers, and names the output dtype.
    probe = np.zeros((1,) * input.ndim, input.dtype)
    probe_masks = {mask_name: np.zeros(probe.shape, mask.dtype)
                   for mask_name, mask in zip(mask_names, mask_arrays)}
    dtype = function(probe, **probe_masks, **arguments).dtype
    for mask in mask_arrays:
        if mask.shape != input.shape:
            raise RuntimeError("mask and input must have equal sizes")
    origins = _support.normalize_sequence(arguments.get("origin", 0), input.ndim)
    modes = _support.normalize_sequence(arguments.get("mode", "constant"), input.ndim)
    depths = [passes * axis_reach for axis_reach in reach(extents, origins)]
    block_function = functools.partial(_on_block, function, mask_names, arguments)
    return map_with_overlap(block_function, [input, *mask_arrays], depths, modes, dtype)


def _on_block(function, mask_names, arguments, block, *mask_blocks):
    return function(block, **dict(zip(mask_names, mask_blocks)), **arguments)


def _grey(name, passes):
    """The chunked form of a grey morphology function, reading passes times
    its footprint's reach."""
    def chunked(input, size=None, footprint=None, structure=None, output=None, mode="reflect",
                cval=0.0, origin=0, *, threads=1):
        return _local(name, input, _extents(input.ndim, size, footprint, structure), passes,
                      size=size, footprint=footprint, structure=structure, output=output,
                      mode=mode, cval=cval, origin=origin, threads=threads)
    return _named(chunked, name, passes)


def _filter(name):
    """The chunked form of a filter over a footprint or a box of size."""
    def chunked(input, size=None, footprint=None, output=None, mode="reflect", cval=0.0,
                origin=0, *, threads=1):
        return _local(name, input, _extents(input.ndim, size, footprint), 1, size=size,
                      footprint=footprint, output=output, mode=mode, cval=cval, origin=origin,
                      threads=threads)
    return _named(chunked, name, 1)


def _weighted(name):
    """The chunked form of a weighted sum."""
    def chunked(input, weights, output=None, mode="reflect", cval=0.0, origin=0, *, threads=1):
        return _local(name, input, list(np.shape(weights)), 1, weights=weights, output=output,
                      mode=mode, cval=cval, origin=origin, threads=threads)
    return _named(chunked, name, 1)


def _named(chunked, name, passes):
    chunked.__name__ = chunked.__qualname__ = name
    reach = " (twice the reach)" if passes == 2 else ""
    chunked.__doc__ = f"zvneighborhood.ndimage.{name} chunk by chunk{reach}."
    return chunked


grey_erosion = _grey("grey_erosion", 1)
grey_dilation = _grey("grey_dilation", 1)
grey_opening = _grey("grey_opening", 2)
grey_closing = _grey("grey_closing", 2)
minimum_filter = _filter("minimum_filter")
maximum_filter = _filter("maximum_filter")
median_filter = _filter("median_filter")
correlate = _weighted("correlate")
convolve = _weighted("convolve")


def _binary(name, passes, input, structure, iterations, mask, output, border_value, origin,
            brute_force, threads):
    if iterations < 1:
        if passes == 2:
            raise NotImplementedError("openings and closings repeated until nothing changes "
                                      "(iterations < 1)")
        return repeated(name, input, structure, mask, output, border_value, origin,
                        brute_force, threads)
    extents = list(np.shape(structure)) if structure is not None else [3] * np.ndim(input)
    return _local(name, input, extents, passes * int(iterations),
                  masks=[("mask", mask)], structure=structure, iterations=iterations,
                  output=output, border_value=border_value, origin=origin,
                  brute_force=brute_force, threads=threads)


def binary_erosion(input, structure=None, iterations=1, mask=None, output=None, border_value=0,
                   origin=0, brute_force=False, *, threads=1):
    """zvneighborhood.ndimage.binary_erosion chunk by chunk."""
    return _binary("binary_erosion", 1, input, structure, iterations, mask, output,
                   border_value, origin, brute_force, threads)


def binary_dilation(input, structure=None, iterations=1, mask=None, output=None, border_value=0,
                    origin=0, brute_force=False, *, threads=1):
    """zvneighborhood.ndimage.binary_dilation chunk by chunk."""
    return _binary("binary_dilation", 1, input, structure, iterations, mask, output,
                   border_value, origin, brute_force, threads)


def binary_opening(input, structure=None, iterations=1, output=None, origin=0, mask=None,
                   border_value=0, brute_force=False, *, threads=1):
    """zvneighborhood.ndimage.binary_opening chunk by chunk (twice the reach)."""
    return _binary("binary_opening", 2, input, structure, iterations, mask, output,
                   border_value, origin, brute_force, threads)


def binary_closing(input, structure=None, iterations=1, output=None, origin=0, mask=None,
                   border_value=0, brute_force=False, *, threads=1):
    """zvneighborhood.ndimage.binary_closing chunk by chunk (twice the reach)."""
    return _binary("binary_closing", 2, input, structure, iterations, mask, output,
                   border_value, origin, brute_force, threads)
