"""The segmentation pipeline on dask against the in-memory pipeline, and
its chunked steps (Otsu's threshold, the peaks) against their whole-array
functions on random cases: the same labels, thresholds and peaks on odd
chunkings, the table's integer columns equal and its float ones within the
rounding of chunk sums."""

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
dask = pytest.importorskip("dask")

from zvneighborhood import feature, filters  # noqa: E402
from zvneighborhood.dask import feature as chunked_feature  # noqa: E402
from zvneighborhood.dask import filters as chunked_filters  # noqa: E402
from zvneighborhood.dask import segmentation as chunked_segmentation  # noqa: E402
from zvneighborhood.segmentation import SegmentationSettings, segment  # noqa: E402
from zvneighborhood.segmentation._synthetic import nuclei  # noqa: E402

from test_threshold_otsu import _images, _outcome  # noqa: E402

TABLE = ("label", "area", "centroid", "bbox", "intensity_mean", "intensity_min", "intensity_max")

# (name, image, chunks, settings)
CASES = [
    ("3-D nuclei, odd chunks", nuclei((40, 46, 38), 24, 6, 3), (13, 17, 38),
     SegmentationSettings(min_distance=3, properties=TABLE)),
    ("3-D, chunks thinner than the halo", nuclei((30, 34, 36), 14, 6, 7), (4, 34, 11),
     SegmentationSettings(min_distance=5)),
    ("3-D 26-connected, compact, no filling", nuclei((24, 26, 28), 10, 5, 4), (9, 26, 7),
     SegmentationSettings(connectivity=3, compactness=0.01, fill_holes=False, min_size=10,
                          min_distance=2)),
    ("2-D given threshold, 8-connected, lines", nuclei((60, 70), 12, 7, 2), (23, 70),
     SegmentationSettings(threshold=90, connectivity=2, opening=2, watershed_line=True,
                          min_distance=3)),
    ("2-D unsmoothed, nothing small dropped", nuclei((90, 110), 25, 8, 1), (31, 19),
     SegmentationSettings(sigma=0, min_size=0, opening=0)),
    ("nothing above the threshold", nuclei((20, 20), 3, 4, 5), (7, 9),
     SegmentationSettings(threshold=250)),
]


def _assert_same_segmentation(ours, whole):
    assert ours.threshold == whole.threshold
    np.testing.assert_array_equal(ours.labels.compute(), whole.labels)
    assert list(ours.table) == list(whole.table)
    for name, column in whole.table.items():
        assert ours.table[name].dtype == column.dtype, name
        if column.dtype.kind == "f":
            np.testing.assert_allclose(ours.table[name], column, rtol=1e-12, err_msg=name)
        else:
            np.testing.assert_array_equal(ours.table[name], column, err_msg=name)
    assert list(ours.timings) == list(whole.timings)


@pytest.mark.parametrize("name,image,chunks,settings", CASES, ids=[case[0] for case in CASES])
def test_equals_the_in_memory_pipeline(name, image, chunks, settings):
    with dask.config.set(scheduler="threads"):
        ours = chunked_segmentation.segment(da.from_array(image, chunks=chunks), settings,
                                            threads=2)
    _assert_same_segmentation(ours, segment(image, settings))


def test_on_worker_processes():
    distributed = pytest.importorskip("distributed")
    image, chunks, settings = CASES[0][1:]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster):
        ours = chunked_segmentation.segment(da.from_array(image, chunks=chunks), settings)
        _assert_same_segmentation(ours, segment(image, settings))


def _far_apart_integers():
    rng = np.random.default_rng(5)
    yield "int64 far apart", (np.where(rng.random((30, 20)) < 0.5, 3, 2**40)
                              + rng.integers(0, 9, (30, 20)))
    yield "uint64 past int64", np.array([1, 2, 2**63 + 5, 2**63 + 9] * 6, np.uint64)


@pytest.mark.parametrize("name,image", [*_images(), *_far_apart_integers()])
def test_threshold_equals_the_whole_array(name, image):
    if image.ndim == 0 or image.size < 2:
        pytest.skip("one chunk")
    chunks = tuple(max(1, extent // 3 + 1) for extent in image.shape)
    for nbins in (256, 3):
        whole = _outcome(filters.threshold_otsu, image, nbins)
        with dask.config.set(scheduler="threads"):
            ours = _outcome(chunked_filters.threshold_otsu, da.from_array(image, chunks=chunks),
                            nbins)
        assert ours == whole or (whole[0] is ours[0] and np.isnan(whole[1]) and np.isnan(ours[1]))


def _peak_case(rng, ndim):
    shape = tuple(rng.integers(9, 26, ndim))
    # Few values, so that plateaus and ties between peaks are common; some
    # labels of one value throughout (their rims are the peaks).
    image = rng.integers(0, 5, shape).astype(np.float64)
    labels = np.zeros(shape, np.int32)
    for label in range(1, rng.integers(2, 9)):
        box = tuple(slice(start, start + rng.integers(2, 9))
                    for start in (rng.integers(0, extent - 2) for extent in shape))
        labels[box] = label
        if rng.random() < 0.25:
            image[box] = label
    chunks = tuple(int(rng.integers(2, extent + 1)) for extent in shape)
    return image, labels, chunks


@pytest.mark.parametrize("seed", range(40))
def test_peaks_equal_the_whole_array(seed):
    rng = np.random.default_rng(seed)
    image, labels, chunks = _peak_case(rng, 2 + seed % 2)
    arguments = dict(min_distance=int(rng.integers(1, 4)), exclude_border=False, labels=labels)
    arguments.update([dict(), dict(threshold_rel=0.5), dict(threshold_abs=1.5, p_norm=2),
                      dict(num_peaks=3), dict(footprint=np.ones((3,) * image.ndim, bool)),
                      dict(num_peaks_per_label=1, p_norm=1)][seed % 6])
    whole = feature.peak_local_max(image, **arguments)
    with dask.config.set(scheduler="threads"):
        ours = chunked_feature.peak_local_max(
            da.from_array(image, chunks=chunks), **dict(arguments, labels=da.from_array(labels)))
    np.testing.assert_array_equal(ours, whole)


@pytest.mark.parametrize("call,error", [
    (lambda image: chunked_segmentation.segment(image, SegmentationSettings(exclude_border=True)),
     NotImplementedError),
    (lambda image: chunked_segmentation.segment(image, SegmentationSettings(
        properties=("label", "eccentricity"))), NotImplementedError),
    (lambda image: chunked_segmentation.segment(image[0, 0]), ValueError),
    (lambda image: chunked_feature.peak_local_max(image), NotImplementedError),
    (lambda image: chunked_filters.threshold_otsu(image.astype(complex)), TypeError),
])
def test_refusals(call, error):
    with pytest.raises(error):
        call(da.zeros((4, 5, 6), chunks=2))
