"""The chunked Euclidean and chamfer transforms equal to the whole-array ones
(bit for bit), whatever the chunking (chunks of one pixel included), with
and without sampling, under either separable metric, and what they do not
build refused."""

import numpy as np
import pytest

da = pytest.importorskip("dask.array")

from zvneighborhood import ndimage  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402

from test_dask import CHUNKINGS as CHUNKED_FILTERS  # noqa: E402

# The filters' chunkings, and a line and a 4-D array.
CHUNKINGS = [*CHUNKED_FILTERS, ((40,), (7,)), ((3, 4, 2, 5), (2, 3, 1, 2))]


@pytest.mark.parametrize("shape, chunks", CHUNKINGS)
def test_chunked_edt_equals_the_whole_array_transform(rng, shape, chunks):
    for density in [0.6, 0.97, 1.0]:
        image = (rng.random(shape) < density).astype(np.uint8)
        for sampling in [None, list(rng.random(len(shape)) * 3 + 0.2)]:
            ours = chunked.distance_transform_edt(da.from_array(image, chunks=chunks),
                                                  sampling=sampling, threads=2)
            np.testing.assert_array_equal(ours.compute(scheduler="threads"),
                                          ndimage.distance_transform_edt(image, sampling))
            whole = ndimage.distance_transform_edt(image, sampling, return_indices=True)
            ours = chunked.distance_transform_edt(da.from_array(image, chunks=chunks), sampling,
                                                  return_indices=True, threads=2)
            for mine, expected in zip(da.compute(*ours, scheduler="threads"), whole):
                np.testing.assert_array_equal(mine, expected)
                assert mine.dtype == expected.dtype
            alone = chunked.distance_transform_edt(da.from_array(image, chunks=chunks), sampling,
                                                   return_distances=False, return_indices=True)
            np.testing.assert_array_equal(alone.compute(), whole[1])


def test_chunked_edt_refuses_callers_arrays_and_bad_sampling():
    image = da.ones((4, 5), chunks=2)
    for kwargs in [dict(distances=np.zeros((4, 5))),
                   dict(return_indices=True, indices=np.zeros((2, 4, 5), np.int32))]:
        with pytest.raises(NotImplementedError):
            chunked.distance_transform_edt(image, **kwargs)
    with pytest.raises(RuntimeError):
        chunked.distance_transform_edt(image, return_distances=False)
    with pytest.raises(ValueError):
        chunked.distance_transform_edt(image, sampling=[1, 0])


@pytest.mark.parametrize("shape, chunks", CHUNKINGS)
def test_chunked_cdt_equals_the_whole_array_transform(rng, shape, chunks):
    cube = np.ones((3,) * len(shape), bool)
    cube[(1,) * len(shape)] = False
    for density in [0.6, 0.97, 1.0]:
        image = (rng.random(shape) < density).astype(np.uint8)
        for metric in ["chessboard", "taxicab", cube]:
            ours = chunked.distance_transform_cdt(da.from_array(image, chunks=chunks), metric,
                                                  threads=2)
            np.testing.assert_array_equal(ours.compute(scheduler="threads"),
                                          ndimage.distance_transform_cdt(image, metric))


def test_chunked_cdt_refuses_indices_and_metrics_that_do_not_separate():
    image = da.ones((4, 5), chunks=2)
    diagonal = np.eye(3, dtype=bool)
    for kwargs in [dict(return_indices=True), dict(distances=np.zeros((4, 5), np.int32)),
                   dict(metric=diagonal)]:
        with pytest.raises(NotImplementedError):
            chunked.distance_transform_cdt(image, **kwargs)
    with pytest.raises(RuntimeError):
        chunked.distance_transform_cdt(image, metric="euclidean")
