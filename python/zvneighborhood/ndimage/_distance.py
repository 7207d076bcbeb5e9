"""scipy.ndimage's distance transforms: distance_transform_edt (exact, by
lower envelopes along each axis), distance_transform_cdt (chamfer, two raster
passes; separable sweeps for the taxicab and chessboard metrics without
indices, to the same distances) and distance_transform_bf (every pixel
against every background pixel), with scipy 1.10's signatures, outputs and
exception types."""

import numpy as np

from .. import _core
from ._morphology import generate_binary_structure
from ._support import IMAGE_DTYPES, check_threads, footprint, normalize_sequence

TAXICAB_NAMES = ("taxicab", "cityblock", "manhattan")


def _check_returns(distances_out, indices_out, return_distances, return_indices):
    faults = []
    if not return_distances and not return_indices:
        faults.append("at least one of return_distances/return_indices must be True")
    if distances_out and not return_distances:
        faults.append("return_distances must be True if distances is supplied")
    if indices_out and not return_indices:
        faults.append("return_indices must be True if indices is supplied")
    if faults:
        raise RuntimeError(", ".join(faults))


def _binary_input(input):
    """input as an array, zero for background: types the library has no image
    type for (complex, object) as scipy's np.where(input, 1, 0)."""
    array = np.asarray(input)
    if array.dtype not in IMAGE_DTYPES and array.dtype.newbyteorder("=") not in IMAGE_DTYPES:
        array = np.where(array, 1, 0).astype(np.int8)
    return array


def _spacing(sampling, rank, shape):
    """The per-axis spacings, scipy's sequence rule first; a negative spacing
    means its magnitude, as in scipy's squares. Zero, NaN and infinite ones,
    and spacings whose squared distances overflow, raise ValueError (scipy
    returns zeros, NaN or inf distances for them)."""
    if sampling is None:
        return []
    spacing = [abs(float(s)) for s in normalize_sequence(sampling, rank)]
    if not all(np.isfinite(s) and s > 0 for s in spacing):
        raise ValueError("sampling must be finite and nonzero along every axis")
    with np.errstate(over="ignore"):
        reach = np.sum((np.array(spacing) * (np.array(shape, dtype=np.float64) - 1)) ** 2)
    if not np.isfinite(reach):
        raise ValueError("sampling too large: the squared distances overflow float64")
    return spacing


def _writable_target(array, dtype, input):
    """array itself when the module can write it in place, else None."""
    if (array.dtype == dtype and array.flags.writeable and _core.is_image_view(array)
            and not np.may_share_memory(array, input)):
        return array
    return None


class _Outputs:
    """The distances and indices a transform writes: the caller's arrays
    (checked as scipy checks them) or new ones; a caller's array the module
    cannot write in place gets a temporary, copied back by finish()."""

    def __init__(self, image, distances, indices, return_distances, return_indices,
                 distance_dtype, check_distances, check_indices):
        self.dt_inplace = isinstance(distances, np.ndarray)
        self.ft_inplace = isinstance(indices, np.ndarray)
        _check_returns(self.dt_inplace, self.ft_inplace, return_distances, return_indices)
        self.return_distances = return_distances
        self.return_indices = return_indices
        self._copies = []
        self.distances = None
        self.indices = None
        if return_distances:
            if self.dt_inplace:
                check_distances(distances)
                self.distances = self._target(distances, distance_dtype, image)
            else:
                self.distances = np.empty(image.shape, dtype=distance_dtype)
        if return_indices:
            if self.ft_inplace:
                check_indices(indices)
                self.indices = self._target(indices, np.int32, image)
            else:
                self.indices = np.empty((image.ndim,) + image.shape, dtype=np.int32)

    def _target(self, array, dtype, image):
        target = _writable_target(array, dtype, image)
        if target is None:
            target = np.empty(array.shape, dtype=dtype)
            self._copies.append((target, array))
        return target

    def finish(self):
        for target, array in self._copies:
            array[...] = target
        result = []
        if self.return_distances and not self.dt_inplace:
            result.append(self.distances)
        if self.return_indices and not self.ft_inplace:
            result.append(self.indices)
        if len(result) == 2:
            return tuple(result)
        return result[0] if result else None


def _zero_dimensional(image, outputs, unreachable):
    """A 0-d image's distance (its indices are empty)."""
    if outputs.distances is not None:
        outputs.distances[()] = 0 if image[()] == 0 else unreachable


def _shape_then_type(shape, dtype, shape_fault, type_fault):
    def check(array):
        if array.shape != shape:
            raise RuntimeError(shape_fault)
        if array.dtype.type != dtype:
            raise RuntimeError(type_fault)
    return check


def _type_then_shape(shape, dtype, shape_fault, type_fault):
    def check(array):
        if array.dtype.type != dtype:
            raise RuntimeError(type_fault)
        if array.shape != shape:
            raise RuntimeError(shape_fault)
    return check


def distance_transform_edt(input, sampling=None, return_distances=True, return_indices=False,
                           distances=None, indices=None, *, threads=1):
    """Exact Euclidean distance transform, as scipy.ndimage's: for every
    nonzero element, the distance to the nearest zero element, and with
    return_indices that element's indices ((ndim,) + shape, int32).

    The distances are the square roots of the same sums of squares as
    scipy's, in double: for unit sampling they are exact, and equal scipy's
    bit for bit. Of several equally near background elements the indices
    name the one with the smallest index along the last axis, then along the
    axis before it, and so on. Where the input has no zero element at all,
    distances are inf and indices -1 (scipy measures from a phantom element
    outside the image). The indices are computed only when asked for; beyond
    the outputs a few lines per thread of memory are used. threads splits
    the lines of each pass; the result does not depend on it.

    >>> import numpy as np
    >>> distance_transform_edt(np.array([[0, 1, 1, 1], [0, 1, 1, 1]]))
    array([[0., 1., 2., 3.],
           [0., 1., 2., 3.]])
    """
    image = np.atleast_1d(_binary_input(input))
    threads = check_threads(threads)
    spacing = _spacing(sampling, image.ndim, image.shape)
    outputs = _Outputs(
        image, distances, indices, return_distances, return_indices, np.float64,
        _shape_then_type(image.shape, np.float64, "distances array has wrong shape",
                         "distances array must be float64"),
        _shape_then_type((image.ndim,) + image.shape, np.int32, "indices array has wrong shape",
                         "indices array must be int32"))
    _core.euclidean_distance_transform(image, spacing, outputs.distances, outputs.indices,
                                       threads)
    return outputs.finish()


def _metric_mask(metric, rank):
    if isinstance(metric, str):
        if metric in TAXICAB_NAMES:
            return generate_binary_structure(rank, 1)
        if metric == "chessboard":
            return generate_binary_structure(rank, rank)
        # scipy passes any other name on to its C code, which crashes.
        raise RuntimeError("invalid metric provided")
    try:
        mask = np.asarray(metric)
    except Exception as error:
        raise RuntimeError("invalid metric provided") from error
    for size in mask.shape:
        if size != 3:
            raise RuntimeError("metric sizes must be equal to 3")
    if mask.ndim != rank:
        # scipy reads such a metric past its end.
        raise RuntimeError("metric rank must be equal to input rank")
    return mask != 0


def distance_transform_cdt(input, metric="chessboard", return_distances=True,
                           return_indices=False, distances=None, indices=None):
    """Chamfer distance transform, as scipy.ndimage's: two raster passes,
    each step to a neighbor of the metric (a name or a structure of size 3
    along every axis) costing 1; int32 distances, -1 where no zero element
    is reachable, and with return_indices the nearest element's indices (-1
    where none is reachable: scipy names the element itself).

    scipy crashes on metric names other than its own and reads metrics of
    another rank than the input's past their end; both raise RuntimeError
    here. A 0-d input (a TypeError in scipy) gives a 0-d result.

    >>> import numpy as np
    >>> distance_transform_cdt(np.array([0, 1, 1, 1]), metric="taxicab")
    array([0, 1, 2, 3], dtype=int32)
    """
    image = _binary_input(input)
    mask = _metric_mask(metric, image.ndim)
    outputs = _Outputs(
        image, distances, indices, return_distances, return_indices, np.int32,
        _type_then_shape(image.shape, np.int32, "distances has wrong shape",
                         "distances must be of int32 type"),
        _type_then_shape((image.ndim,) + image.shape, np.int32, "indices array has wrong shape",
                         "indices array must be int32"))
    if image.ndim == 0:
        _zero_dimensional(image, outputs, -1)
    else:
        _core.chamfer_distance_transform(image, footprint(mask, [0] * mask.ndim), outputs.distances,
                                         outputs.indices)
    return outputs.finish()


# Each metric's name: the library's metric, the distances' type and the
# distance where no zero element exists.
_BRUTE_FORCE_METRICS = dict(
    euclidean=(_core.DistanceMetric.euclidean, np.float64, np.inf),
    chessboard=(_core.DistanceMetric.chessboard, np.uint32, np.iinfo(np.uint32).max),
    **{name: (_core.DistanceMetric.taxicab, np.uint32, np.iinfo(np.uint32).max)
       for name in TAXICAB_NAMES})


def distance_transform_bf(input, metric="euclidean", sampling=None, return_distances=True,
                          return_indices=False, distances=None, indices=None, *, threads=1):
    """Distance transform by brute force, as scipy.ndimage's: every nonzero
    element against every zero element on the border of the nonzero ones;
    float64 distances for 'euclidean' (weighed by sampling, which the other
    metrics ignore), uint32 for 'taxicab' and 'chessboard'. Of several
    equally near zero elements the indices name the last in C order.
    Where the input has no zero element, distances are inf ('euclidean') or
    2**32 - 1 and indices -1 (scipy gives 1.34e154 and the first element).
    threads splits the elements; the result does not depend on it.

    >>> import numpy as np
    >>> distance_transform_bf(np.array([0, 1, 1]), metric="chessboard")
    array([0, 1, 2], dtype=uint32)
    """
    _check_returns(isinstance(distances, np.ndarray), isinstance(indices, np.ndarray),
                   return_distances, return_indices)
    image = _binary_input(input)
    threads = check_threads(threads)
    try:
        kind, distance_dtype, unreachable = _BRUTE_FORCE_METRICS[metric.lower()]
    except (AttributeError, KeyError):
        raise RuntimeError("distance metric not supported") from None
    if kind == _core.DistanceMetric.euclidean:
        spacing = _spacing(sampling, image.ndim, image.shape)
    else:
        spacing = []
        if sampling is not None:
            normalize_sequence(sampling, image.ndim)
    name = np.dtype(distance_dtype).name
    outputs = _Outputs(
        image, distances, indices, return_distances, return_indices, distance_dtype,
        _shape_then_type(image.shape, distance_dtype, "distances array has wrong shape",
                         f"distances array must be {name}"),
        _type_then_shape((image.ndim,) + image.shape, np.int32, "indices array has wrong shape",
                         "indices array must be int32"))
    if image.ndim == 0:
        _zero_dimensional(image, outputs, unreachable)
    else:
        _core.brute_force_distance_transform(image, kind, spacing, outputs.distances,
                                             outputs.indices, threads)
    return outputs.finish()
