"""The chunked forms with a worker killed mid-computation: the scheduler
recomputes what it held, and the result is the whole-array function's.
The separable filters, distance transforms and measurements give dask
objects, computed here; Otsu's threshold, the peaks and the segmentation
pipeline compute on the cluster themselves, step by step, while the worker
dies under one of their steps. Worker processes receive arrays unaligned
(as the measurements' listed labels were, refused until they were copied
as the values are). The cluster and its slow source are test_dask's."""

import os
import signal
import threading
import time

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
dask = pytest.importorskip("dask")
pytest.importorskip("distributed")

from zvneighborhood import feature, filters, ndimage, segmentation  # noqa: E402
from zvneighborhood.dask import feature as chunked_feature  # noqa: E402
from zvneighborhood.dask import filters as chunked_filters  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402
from zvneighborhood.dask import segmentation as chunked_segmentation  # noqa: E402
from zvneighborhood.segmentation._synthetic import nuclei  # noqa: E402

from conftest import random_image  # noqa: E402
from test_dask import _slowly, client  # noqa: E402,F401 - the fixture is used by name
from test_dask_segmentation import _assert_same_segmentation  # noqa: E402

LABELS = np.arange(40 * 30).reshape(40, 30) % 7


def _chunked_labels():
    return da.from_array(LABELS, chunks=(8, 15))


# (name, the whole-array function, its chunked form, the call's arguments
# after the image, the image): arguments that are functions are called
# for the chunked form's (dask arrays where the whole-array one has numpy).
CALLS = [
    ("gaussian_filter", ndimage.gaussian_filter, chunked.gaussian_filter,
     dict(sigma=1.5, mode="wrap"), None),
    ("sobel", ndimage.sobel, chunked.sobel, dict(axis=0, mode="nearest"), None),
    ("uniform_filter", ndimage.uniform_filter, chunked.uniform_filter,
     dict(size=(3, 4), mode="constant", cval=2.0), None),
    ("distance_transform_edt", ndimage.distance_transform_edt, chunked.distance_transform_edt,
     dict(sampling=(1.0, 0.5)), "mask"),
    ("distance_transform_cdt", ndimage.distance_transform_cdt, chunked.distance_transform_cdt,
     dict(metric="taxicab"), "mask"),
    ("center_of_mass", ndimage.center_of_mass, chunked.center_of_mass,
     dict(labels=LABELS, index=[1, 3, 6]), None),
    ("histogram", ndimage.histogram, chunked.histogram,
     dict(min=0, max=200, bins=5, labels=LABELS, index=[2, 5]), None),
    ("find_objects", ndimage.find_objects, chunked.find_objects, dict(max_label=6), "labels"),
    ("label", ndimage.label, chunked.label, {}, "mask"),
    ("threshold_otsu", filters.threshold_otsu, chunked_filters.threshold_otsu, {}, None),
    ("peak_local_max", feature.peak_local_max, chunked_feature.peak_local_max,
     dict(min_distance=2, labels=LABELS, exclude_border=False), None),
    ("segment", segmentation.segment, chunked_segmentation.segment, {}, "nuclei"),
]


def _image(kind):
    image = random_image(np.random.default_rng(3), (40, 30), np.uint8)
    return {None: image, "mask": (image > 20).astype(np.uint8), "labels": LABELS.astype(np.int32),
            "nuclei": nuclei((40, 30), 5, 5, 1)}[kind]


def _chunked_arguments(arguments):
    return {key: da.from_array(value, chunks=(8, 15)) if key == "labels" else value
            for key, value in arguments.items()}


@pytest.mark.parametrize("name, whole, chunked_form, arguments, kind", CALLS,
                         ids=[call[0] for call in CALLS])
def test_a_worker_killed_mid_computation_leaves_the_whole_array_result(
        client, name, whole, chunked_form, arguments, kind):  # noqa: F811
    image = _image(kind)
    client.wait_for_workers(2, timeout=120)  # the last test's killed worker restarted
    source = da.from_array(image, chunks=8).map_blocks(_slowly, dtype=image.dtype)
    outcome = {}

    def run():
        try:
            result = chunked_form(source, **_chunked_arguments(arguments))
            outcome["result"] = result if name == "segment" else dask.compute(result)[0]
        except BaseException as error:  # noqa: BLE001 - raised again below
            outcome["error"] = error

    caller = threading.Thread(target=run)
    caller.start()
    while not any(client.processing().values()) and caller.is_alive():
        time.sleep(0.01)
    pids = client.run(os.getpid)
    os.kill(pids[sorted(pids)[0]], signal.SIGKILL)
    caller.join(120)
    assert not caller.is_alive(), "the chunked call never ended"
    if "error" in outcome:
        raise outcome["error"]
    result, expected = outcome["result"], whole(image, **arguments)
    if name == "segment":
        _assert_same_segmentation(result, expected)
    elif name == "find_objects":
        assert result == expected
    elif name == "histogram":
        for counts, expected_counts in zip(result, expected):
            np.testing.assert_array_equal(counts, expected_counts)
    elif name == "label":
        np.testing.assert_array_equal(result[0], expected[0])
        assert result[1] == expected[1]
    else:
        np.testing.assert_allclose(np.asarray(result, float), np.asarray(expected, float),
                                   rtol=1e-12)
