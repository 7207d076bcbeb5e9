"""The distance transforms against scipy.ndimage on random cases and a
brute-force model of the nearest background pixels, then their edge cases
and argument errors. Images without background are left out of the random
comparisons: scipy measures those from a phantom element outside the image,
ours give inf / -1 (tested below)."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image, reproducer

DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint32, np.int64, np.float32, np.float64]
CASES = 300
# scipy compares a metric array with its names.
pytestmark = pytest.mark.filterwarnings("ignore:elementwise comparison failed")


def random_binary(rng, max_dims=4):
    ndim = int(rng.integers(1, max_dims + 1))
    shape = tuple(int(s) for s in rng.integers(1, 8, ndim))
    dtype = DTYPES[rng.integers(len(DTYPES))]
    image = random_image(rng, shape, dtype)
    image[rng.random(shape) < rng.random()] = 0
    return image


def nearest_background(image, sampling):
    """For each element, its squared distance to every zero element (rows)."""
    background = np.argwhere(image == 0)
    every = np.argwhere(np.ones(image.shape, bool))
    steps = (every[:, None, :] - background[None, :, :]) * np.asarray(sampling, float)
    return background, (steps ** 2).sum(axis=2)


def test_edt_matches_scipy_and_the_nearest_by_brute_force(rng):
    for _ in range(CASES):
        image = random_binary(rng)
        if image.all():
            continue
        sampling = None
        if rng.random() < 0.3:
            sampling = list(rng.random(image.ndim) * 3 + 0.2)
        check_edt_by_brute_force(image, sampling, int(rng.choice([1, 3])))


def test_edt_of_long_runs_without_background_by_brute_force(rng):
    """Lines whose runs without background are too long to try every site
    for every pixel take the lower envelope: the same nearest pixels, ties
    included."""
    for shape in [(3, 45), (2, 4, 38), (40, 3)]:
        for foreground in [0.9, 0.97]:
            image = rng.random(shape) < foreground
            image.flat[rng.integers(image.size)] = False
            check_edt_by_brute_force(image, None, 1)


def check_edt_by_brute_force(image, sampling, threads):
    call = reproducer("ndimage", "distance_transform_edt", image,
                      dict(sampling=sampling, return_indices=True, threads=threads))
    ours, features = ndimage.distance_transform_edt(image, sampling, return_indices=True,
                                                    threads=threads)
    theirs, their_features = scipy_ndimage.distance_transform_edt(image, sampling,
                                                                  return_indices=True)
    if sampling is None:
        np.testing.assert_array_equal(ours, theirs, err_msg=call)
    else:
        np.testing.assert_allclose(ours, theirs, rtol=1e-13, err_msg=call)
    background, squares = nearest_background(image, sampling or [1] * image.ndim)
    ours_flat = features.reshape(image.ndim, -1).T
    theirs_flat = their_features.reshape(image.ndim, -1).T
    for pixel, row in enumerate(squares):
        tied = background[row <= row.min() * (1 + 1e-12)]
        if len(tied) == 1:
            assert (ours_flat[pixel] == tied[0]).all(), call
            assert (theirs_flat[pixel] == tied[0]).all(), call
        elif sampling is None:
            # The smallest index along the last axis, then the one before it...
            rule = min(tied.tolist(), key=lambda index: index[::-1])
            assert ours_flat[pixel].tolist() == rule, call
        else:
            assert any((ours_flat[pixel] == t).all() for t in tied), call


def random_metric(rng, ndim):
    choice = rng.integers(3)
    if choice == 0:
        return "chessboard"
    if choice == 1:
        return "taxicab"
    return rng.random((3,) * ndim) < 0.5


def test_cdt_and_bf_equal_scipys_distances_and_indices(rng):
    for _ in range(CASES):
        image = random_binary(rng, max_dims=3)
        if image.all():
            continue
        metric = random_metric(rng, image.ndim)
        call = reproducer("ndimage", "distance_transform_cdt", image, dict(metric=metric))
        ours, features = ndimage.distance_transform_cdt(image, metric, return_indices=True)
        theirs, their_features = scipy_ndimage.distance_transform_cdt(image, metric,
                                                                      return_indices=True)
        np.testing.assert_array_equal(ours, theirs, err_msg=call)
        assert ours.dtype == theirs.dtype
        # Without indices the axis metric takes separable sweeps.
        np.testing.assert_array_equal(ndimage.distance_transform_cdt(image, metric), theirs,
                                      err_msg=call)
        # Where no background is reachable scipy names the element itself.
        their_features[:, theirs < 0] = -1
        np.testing.assert_array_equal(features, their_features, err_msg=call)
        metric = ["euclidean", "taxicab", "chessboard"][rng.integers(3)]
        sampling = list(rng.random(image.ndim) * 3 + 0.2) if rng.random() < 0.3 else None
        threads = int(rng.choice([1, 3]))
        call = reproducer("ndimage", "distance_transform_bf", image,
                          dict(metric=metric, sampling=sampling, threads=threads))
        for ours, theirs in zip(
                ndimage.distance_transform_bf(image, metric, sampling, return_indices=True,
                                              threads=threads),
                scipy_ndimage.distance_transform_bf(image, metric, sampling, return_indices=True)):
            np.testing.assert_array_equal(ours, theirs, err_msg=call)
            assert ours.dtype == theirs.dtype


TRANSFORMS = [
    (ndimage.distance_transform_edt, {}, np.inf),
    (ndimage.distance_transform_cdt, {}, -1),
    (ndimage.distance_transform_cdt, {"metric": "taxicab"}, -1),
    (ndimage.distance_transform_bf, {}, np.inf),
    (ndimage.distance_transform_bf, {"metric": "chessboard"}, np.iinfo(np.uint32).max),
]


@pytest.mark.parametrize("transform, kwargs, unreachable", TRANSFORMS)
def test_no_background_and_all_background(transform, kwargs, unreachable):
    for shape in [(1,), (4,), (3, 1, 2)]:
        distances, indices = transform(np.ones(shape), return_indices=True, **kwargs)
        assert (distances == unreachable).all() and (indices == -1).all()
        distances, indices = transform(np.zeros(shape), return_indices=True, **kwargs)
        assert (distances == 0).all()
        np.testing.assert_array_equal(indices, np.indices(shape))


@pytest.mark.parametrize("transform, kwargs, unreachable", TRANSFORMS)
def test_layouts_byte_orders_and_empty_images(transform, kwargs, unreachable):
    rng = np.random.default_rng(7)
    image = (rng.random((9, 8, 7)) < 0.7).astype(np.float64)
    for view in [image[::-1, :, ::2], image.transpose(2, 0, 1), image.astype(">f8")[1:]]:
        got = transform(view, return_indices=True, **kwargs)
        again = transform(np.ascontiguousarray(view, dtype=np.float64), return_indices=True,
                          **kwargs)
        for ours, contiguous in zip(got, again):
            np.testing.assert_array_equal(ours, contiguous)
    name = transform.__name__
    for shape in [(0,), (0, 3), (2, 0, 1)]:
        empty = np.zeros(shape)
        ours = transform(empty, return_indices=True, **kwargs)
        theirs = getattr(scipy_ndimage, name)(empty, return_indices=True, **kwargs)
        for mine, peer in zip(ours, theirs):
            assert mine.shape == peer.shape and mine.dtype == peer.dtype


def test_zero_dimensional_inputs():
    assert ndimage.distance_transform_cdt(np.array(0))[()] == 0
    assert ndimage.distance_transform_cdt(np.array(5))[()] == -1
    assert ndimage.distance_transform_bf(np.array(0))[()] == 0
    assert ndimage.distance_transform_bf(np.array(5))[()] == np.inf
    # scipy's edt makes a 0-d input 1-d.
    np.testing.assert_array_equal(ndimage.distance_transform_edt(np.array(0)),
                                  scipy_ndimage.distance_transform_edt(np.array(0)))


@pytest.mark.parametrize("name", ["distance_transform_edt", "distance_transform_cdt",
                                  "distance_transform_bf"])
def test_callers_outputs_written_in_place_in_any_layout(name):
    ours = getattr(ndimage, name)
    image = np.ones((6, 5), np.uint8)
    image[2, 3] = image[5, 0] = 0
    distances, indices = ours(image, return_indices=True)
    for layout in [lambda a: a, lambda a: np.asfortranarray(a)]:
        into = layout(np.zeros_like(distances))
        positions = layout(np.zeros_like(indices))
        assert ours(image, return_indices=True, distances=into, indices=positions) is None
        np.testing.assert_array_equal(into, distances)
        np.testing.assert_array_equal(positions, indices)
    strided = np.zeros((2,) + indices.shape, np.int32)[1]
    ours(image, return_distances=False, return_indices=True, indices=strided)
    np.testing.assert_array_equal(strided, indices)


def outcome(function, *args, **kwargs):
    try:
        function(*args, **kwargs)
    except Exception as error:
        return type(error), str(error)
    return None


FAULTS = [
    ("distance_transform_edt", dict(distances=np.zeros((3, 3)))),
    ("distance_transform_edt", dict(distances=np.zeros((4, 3), np.float32))),
    ("distance_transform_edt", dict(return_indices=True, indices=np.zeros((2, 4, 4), np.int32))),
    ("distance_transform_edt", dict(return_indices=True, indices=np.zeros((2, 4, 3), np.int64))),
    ("distance_transform_edt", dict(return_distances=False)),
    ("distance_transform_edt", dict(return_distances=False, distances=np.zeros((4, 3)))),
    ("distance_transform_edt", dict(sampling=[1, 2, 3])),
    ("distance_transform_cdt", dict(distances=np.zeros((4, 3)))),
    ("distance_transform_cdt", dict(distances=np.zeros((3, 3), np.int32))),
    ("distance_transform_cdt", dict(return_indices=True, indices=np.zeros((2, 4, 3), np.float64))),
    ("distance_transform_cdt", dict(return_indices=True, indices=np.zeros((3, 4, 3), np.int32))),
    ("distance_transform_cdt", dict(metric=np.ones((3, 4)))),
    ("distance_transform_cdt", dict(return_distances=False, return_indices=False)),
    ("distance_transform_bf", dict(metric="taxicab", distances=np.zeros((4, 3)))),
    ("distance_transform_bf", dict(distances=np.zeros((4, 3), np.uint32))),
    ("distance_transform_bf", dict(distances=np.zeros((4, 4)))),
    ("distance_transform_bf", dict(metric="hexagonal")),
    ("distance_transform_bf", dict(metric="taxicab", sampling=[1, 2, 3])),
    ("distance_transform_bf", dict(return_indices=True, indices=np.zeros((2, 4, 3), np.int16))),
]


@pytest.mark.parametrize("name, kwargs", FAULTS)
def test_argument_faults_raise_scipys_exceptions(name, kwargs):
    image = np.ones((4, 3))
    image[0, 0] = 0
    expected = outcome(getattr(scipy_ndimage, name), image, **kwargs)
    assert expected is not None
    assert outcome(getattr(ndimage, name), image, **kwargs) == expected


@pytest.mark.parametrize("name", ["distance_transform_edt", "distance_transform_bf"])
def test_sampling_zero_nan_inf_and_overflow_refused_negative_is_its_magnitude(name):
    transform = getattr(ndimage, name)
    image = np.ones((5, 4))
    image[1, 2] = 0
    for sampling in [[0, 1], [np.nan, 1], [1, np.inf], [1e200, 1e200], 0]:
        with pytest.raises(ValueError):
            transform(image, sampling=sampling)
    np.testing.assert_array_equal(transform(image, sampling=[-2, 0.5]),
                                  transform(image, sampling=[2, 0.5]))
    # A metric that sampling does not weigh ignores it, as in scipy.
    if name == "distance_transform_bf":
        np.testing.assert_array_equal(transform(image, "taxicab", sampling=[0, np.nan]),
                                      transform(image, "taxicab"))


def test_cdt_metric_names_and_rank_refused():
    image = np.ones((3, 3))
    for metric in ["euclidean", "hexagonal", np.ones((3, 3, 3)), np.ones(3)]:
        with pytest.raises(RuntimeError):
            ndimage.distance_transform_cdt(image, metric)


def test_thread_counts_give_identical_results():
    rng = np.random.default_rng(3)
    image = rng.random((40, 30, 20)) < 0.9
    for transform, kwargs in [(ndimage.distance_transform_edt, {"sampling": [1.5, 1, 0.7]}),
                              (ndimage.distance_transform_bf, {"metric": "taxicab"})]:
        single = transform(image, return_indices=True, threads=1, **kwargs)
        for threads in [2, 5, 14, 0]:
            for a, b in zip(single, transform(image, return_indices=True, threads=threads,
                                              **kwargs)):
                np.testing.assert_array_equal(a, b)


def test_large_features_and_distances_on_a_long_line():
    line = np.ones(70000, np.uint8)
    line[[0, 40000]] = 0
    expected = np.minimum(np.abs(np.arange(70000)), np.abs(np.arange(70000) - 40000))
    np.testing.assert_array_equal(ndimage.distance_transform_edt(line), expected)
    np.testing.assert_array_equal(ndimage.distance_transform_cdt(line), expected)


@pytest.mark.parametrize("shape, foreground", [((60, 70), 0.3), ((60, 70), 0.97),
                                               ((18, 20, 22), 0.3), ((18, 20, 22), 0.9)])
def test_edt_of_blobs_with_long_runs_equals_scipys(rng, shape, foreground):
    """Objects whose lines cross long runs without background, between many
    runs of background, distances alone and with indices."""
    noise = scipy_ndimage.uniform_filter(rng.random(shape), 5)
    image = noise > np.quantile(noise, 1 - foreground)
    theirs = scipy_ndimage.distance_transform_edt(image)
    for threads in [1, 4]:
        np.testing.assert_array_equal(ndimage.distance_transform_edt(image, threads=threads),
                                      theirs)
        ours, features = ndimage.distance_transform_edt(image, return_indices=True,
                                                        threads=threads)
        np.testing.assert_array_equal(ours, theirs)
        # Each index names a background pixel at the distance given.
        assert not image[tuple(features)].any()
        steps = features - np.indices(shape)
        np.testing.assert_array_equal(np.sqrt((steps.astype(float) ** 2).sum(axis=0)), ours)


def test_distances_alone_equal_those_found_with_indices_bit_for_bit(rng):
    """Distances alone take row sweeps along the slow axis where the layout
    allows, distances with indices the line scans: the two agree bit for bit
    on any sampling, any widths (vector tails, strips of columns), reversed
    and strided inputs and outputs, and equal scipy's for unit sampling."""
    for case in range(60):
        ndim = int(rng.integers(2, 5))
        sizes = rng.integers(1, [150, 90, 12, 6][:ndim] if case % 2 else [9] * ndim)
        if case == 0:  # long lines: rows cut into strips of columns
            ndim, sizes = 2, [700, 131]
        image = rng.random(tuple(int(s) for s in sizes)) < rng.uniform(0.5, 1)
        view = image[tuple(slice(None, None, int(rng.choice([1, -1, 2]))) for _ in sizes)]
        if view.all():
            continue
        sampling = None if rng.random() < 0.5 else list(rng.random(ndim) * 3 + 0.2)
        threads = int(rng.choice([1, 3]))
        layout = rng.integers(3)
        out = None
        if layout == 1:
            out = np.empty(view.shape, order="F")
        elif layout == 2:
            out = np.empty(view.shape[:-1] + (2 * view.shape[-1],))[..., ::-2]
        call = reproducer("ndimage", "distance_transform_edt", view,
                          dict(sampling=sampling, threads=threads))
        if out is None:
            alone = ndimage.distance_transform_edt(view, sampling, threads=threads)
        else:
            ndimage.distance_transform_edt(view, sampling, distances=out, threads=threads)
            alone = out
        with_indices, _ = ndimage.distance_transform_edt(view, sampling, return_indices=True,
                                                         threads=threads)
        np.testing.assert_array_equal(alone, with_indices, err_msg=call)
        if sampling is None:
            np.testing.assert_array_equal(alone, scipy_ndimage.distance_transform_edt(view),
                                          err_msg=call)
