"""The chunked separable filters, Euclidean transform and measurements with a
worker killed mid-computation: the scheduler recomputes what it held, and
the result is the whole-array function's. Worker processes receive arrays
unaligned (as the measurements' listed labels were, refused until they were
copied as the values are). The cluster and its slow source are test_dask's."""

import os
import signal
import time

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
pytest.importorskip("distributed")

from zvneighborhood import ndimage  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402

from conftest import random_image  # noqa: E402
from test_dask import _slowly, client  # noqa: E402,F401 - the fixture is used by name

LABELS = np.arange(40 * 30).reshape(40, 30) % 7

# (name, the call's arguments after the image); the measurements give a
# dask.delayed object
CALLS = [
    ("gaussian_filter", dict(sigma=1.5, mode="wrap")),
    ("sobel", dict(axis=0, mode="nearest")),
    ("uniform_filter", dict(size=(3, 4), mode="constant", cval=2.0)),
    ("distance_transform_edt", dict(sampling=(1.0, 0.5))),
    ("center_of_mass", dict(labels=LABELS, index=[1, 3, 6])),
    ("find_objects", dict(max_label=6)),
]


def _image(name):
    image = random_image(np.random.default_rng(len(name)), (40, 30), np.uint8)
    if name == "distance_transform_edt":
        return (image > 20).astype(np.uint8)
    return LABELS.astype(np.int32) if name == "find_objects" else image


def _chunked_call(name, image, arguments):
    source = da.from_array(image, chunks=8).map_blocks(_slowly, dtype=image.dtype)
    chunked_arguments = dict(arguments)
    if "labels" in arguments:
        chunked_arguments["labels"] = da.from_array(arguments["labels"], chunks=(8, 15))
    return getattr(chunked, name)(source, **chunked_arguments)


@pytest.mark.parametrize("name, arguments", CALLS, ids=[call[0] for call in CALLS])
def test_a_worker_killed_mid_computation_leaves_the_whole_array_result(client, name,  # noqa: F811
                                                                       arguments):
    image = _image(name)
    client.wait_for_workers(2, timeout=120)  # the last test's killed worker restarted
    future = client.compute(_chunked_call(name, image, arguments))
    while not any(client.processing().values()):
        time.sleep(0.01)
    pids = client.run(os.getpid)
    os.kill(pids[sorted(pids)[0]], signal.SIGKILL)
    result = future.result(timeout=120)
    expected = getattr(ndimage, name)(image, **arguments)
    if name == "find_objects":
        assert result == expected
    else:
        np.testing.assert_allclose(np.asarray(result, float), np.asarray(expected, float),
                                   rtol=1e-12)
