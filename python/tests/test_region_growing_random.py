"""watershed, the regional extrema, h-extrema, flood and peak_local_max on
random small images of 1 to 4 dimensions with plateaus, ties and masks:
against the brute-force models (region_growing_model.py) and against
scikit-image."""

import warnings

import numpy as np
import pytest
import skimage.feature
import skimage.morphology
import skimage.segmentation
from scipy import ndimage as scipy_ndimage
from scipy.ndimage import label

from zvneighborhood import feature, morphology, segmentation
from zvneighborhood._visiting_order import visiting_offsets

from conftest import reproducer
from region_growing_model import model_extrema, model_watershed

DTYPES = [np.uint8, np.int8, np.int16, np.uint16, np.int32, np.int64, np.float32, np.float64]


def random_case(rng, max_dims=4, levels=4):
    ndim = int(rng.integers(1, max_dims + 1))
    shape = tuple(int(s) for s in rng.integers(1, 7 if ndim < 4 else 4, ndim))
    dtype = DTYPES[rng.integers(len(DTYPES))]
    # Few levels: plateaus and ties everywhere.
    return rng.integers(0, levels, shape).astype(dtype)


def watershed_arguments(rng, image):
    markers = (rng.random(image.shape) < 0.2) * rng.integers(-2, 4, image.shape)
    kwargs = {"connectivity": int(rng.integers(1, image.ndim + 1)),
              "watershed_line": bool(rng.random() < 0.3),
              "compactness": float(rng.choice([0, 0, 0.7]))}
    if rng.random() < 0.4:
        kwargs["mask"] = rng.random(image.shape) < 0.8
    return markers, kwargs


@pytest.mark.parametrize("round_", range(4))
def test_watershed_equals_the_model_and_scikit_image(round_, rng):
    for _ in range(150):
        image = random_case(rng)
        markers, kwargs = watershed_arguments(rng, image)
        actual = segmentation.watershed(image, markers, **kwargs)
        expected = skimage.segmentation.watershed(image, markers, **kwargs)
        case = reproducer("segmentation", "watershed", image, dict(markers=markers, **kwargs))
        assert actual.dtype == expected.dtype, case
        np.testing.assert_array_equal(actual, expected, err_msg=case)
        footprint = scipy_ndimage.generate_binary_structure(image.ndim, kwargs["connectivity"])
        mask = kwargs.get("mask", np.ones(image.shape, bool))
        modelled = model_watershed(image, markers, visiting_offsets(footprint, [1] * image.ndim),
                                   mask, kwargs["compactness"], kwargs["watershed_line"])
        np.testing.assert_array_equal(actual, modelled, err_msg=case)


def test_watershed_with_raster_ties_equals_the_model(rng):
    for _ in range(200):
        image = random_case(rng)
        markers, kwargs = watershed_arguments(rng, image)
        actual = segmentation.watershed(image, markers, marker_ties="raster", **kwargs)
        footprint = scipy_ndimage.generate_binary_structure(image.ndim, kwargs["connectivity"])
        modelled = model_watershed(image, markers, visiting_offsets(footprint, [1] * image.ndim),
                                   kwargs.get("mask", np.ones(image.shape, bool)),
                                   kwargs["compactness"], kwargs["watershed_line"], raster=True)
        np.testing.assert_array_equal(actual, modelled, err_msg=reproducer(
            "segmentation", "watershed", image, dict(markers=markers, marker_ties="raster",
                                                     **kwargs)))


def test_watershed_of_larger_plateaus_with_many_tied_markers(rng):
    """The markers' ties decide plateaus: the flood leaves the heap for the
    bucket queue over ranks once no markers of one value and different
    labels remain; markers of one value and one label (whole plateaus
    labelled as one) may leave in any order."""
    for dtype in (np.uint8, np.uint16, np.int8, np.int32, np.float32, np.float64):
        image = (rng.integers(0, 3, (40, 50)) * rng.integers(1, 3, (40, 50))).astype(dtype)
        scattered = (rng.random(image.shape) < 0.02) * rng.integers(1, 9, image.shape)
        plateaus = label((image == image.min()) & (rng.random(image.shape) < 0.5))[0]
        for markers, kwargs in ((scattered, {}), (scattered, {"watershed_line": True}),
                                (scattered, {"connectivity": 2}), (plateaus, {}),
                                (plateaus, {"mask": rng.random(image.shape) < 0.9})):
            np.testing.assert_array_equal(
                segmentation.watershed(image, markers, **kwargs),
                skimage.segmentation.watershed(image, markers, **kwargs), err_msg=str(dtype))


def test_watershed_of_many_tied_markers_whose_order_may_matter(rng):
    """Markers of one value and many labels on smooth and rough images: the
    flood takes each value's markers in linear order, then floods again
    through the heap up to the ties whose order it finds may change a label
    (one pass or several); the labels are scikit-image's either way."""
    for trial in range(300):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(s) for s in rng.integers(3, {1: 80, 2: 30, 3: 12}[ndim], ndim))
        image = rng.integers(0, int(rng.choice([2, 3, 5, 20])), shape)
        if trial % 2:
            image = np.rint(scipy_ndimage.uniform_filter(image.astype(float), 3) * 2)
        image = image.astype([np.uint8, np.int16, np.float32, np.float64][trial % 4])
        numbers = int(rng.choice([2, 3, 1000]))
        markers = (rng.random(shape) < rng.choice([0.01, 0.05, 0.2])) * rng.integers(
            1, numbers + 1, shape)
        kwargs = {"connectivity": int(rng.integers(1, ndim + 1))}
        if trial % 3 == 0:
            kwargs["mask"] = rng.random(shape) < 0.85
        np.testing.assert_array_equal(
            segmentation.watershed(image, markers, **kwargs),
            skimage.segmentation.watershed(image, markers, **kwargs),
            err_msg=reproducer("segmentation", "watershed", image, dict(markers=markers, **kwargs)))


def test_watershed_on_threads_equals_one_thread_and_scikit_image(rng):
    """Units (the parts no flood crosses: components of the mask, or split
    by walls of markers) flood on separate threads with the labels of one;
    plateaus and tied markers within and across units, NaN (one queue),
    markers touching several units."""
    for trial in range(60):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(s) for s in rng.integers(2, {1: 60, 2: 25, 3: 10}[ndim], ndim))
        dtype = DTYPES[rng.integers(len(DTYPES))]
        image = rng.integers(0, int(rng.choice([3, 50])), shape).astype(dtype)
        markers = (rng.random(shape) < 0.05) * rng.integers(1, 6, shape)
        kwargs = {"connectivity": int(rng.integers(1, ndim + 1)),
                  "watershed_line": bool(rng.random() < 0.25),
                  "compactness": float(rng.choice([0, 0, 0, 0.5]))}
        if trial % 3 < 2:
            kwargs["mask"] = rng.random(shape) < rng.choice([0.5, 0.65])
        else:  # walls of markers along the first axis
            wall = np.zeros(shape, bool)
            wall[tuple([slice(None, None, int(rng.integers(3, 6)))] + [slice(None)] * (ndim - 1))] = 1
            markers = np.where(wall, rng.integers(1, 3, shape), markers)
        if dtype in (np.float32, np.float64) and trial % 7 == 0:
            image.flat[rng.integers(image.size)] = np.nan
        case = reproducer("segmentation", "watershed", image, dict(markers=markers, **kwargs))
        expected = skimage.segmentation.watershed(image, markers, **kwargs)
        for threads in (1, 2, 5, 14):
            np.testing.assert_array_equal(
                segmentation.watershed(image, markers, threads=threads, **kwargs), expected,
                err_msg=f"{case} threads={threads}")
        raster = segmentation.watershed(image, markers, marker_ties="raster", **kwargs)
        np.testing.assert_array_equal(
            segmentation.watershed(image, markers, marker_ties="raster", threads=5, **kwargs),
            raster, err_msg=case)


@pytest.mark.parametrize("markers", [None, 5])
def test_watershed_finds_or_places_its_markers(markers, rng):
    image = random_case(rng, max_dims=3, levels=6)
    mask = rng.random(image.shape) < 0.7
    for kwargs in ({}, {"mask": mask}):
        np.testing.assert_array_equal(
            segmentation.watershed(image, markers, **kwargs),
            skimage.segmentation.watershed(image, markers, **kwargs))


@pytest.mark.parametrize("allow_borders", [True, False])
def test_regional_extrema_equal_the_definition_and_scikit_image(allow_borders, rng):
    warnings.simplefilter("ignore")
    for _ in range(200):
        image = random_case(rng, levels=3)
        connectivity = int(rng.integers(1, image.ndim + 1))
        footprint = scipy_ndimage.generate_binary_structure(image.ndim, connectivity)
        for ours, theirs, maxima in ((morphology.local_maxima, skimage.morphology.local_maxima,
                                      True),
                                     (morphology.local_minima, skimage.morphology.local_minima,
                                      False)):
            actual = ours(image, connectivity=connectivity, allow_borders=allow_borders)
            case = reproducer("morphology", ours.__name__, image,
                              {"connectivity": connectivity, "allow_borders": allow_borders})
            np.testing.assert_array_equal(
                actual, theirs(image, connectivity=connectivity, allow_borders=allow_borders),
                err_msg=case)
            if allow_borders or min(image.shape) >= 3:
                np.testing.assert_array_equal(
                    actual, model_extrema(image, visiting_offsets(footprint, [1] * image.ndim),
                                          maxima, allow_borders), err_msg=case)


def test_regional_extrema_of_larger_images_and_any_footprint_are_scikit_images(rng):
    # Smoothed noise of few levels (plateaus beside slopes), symmetric 3**ndim
    # footprints, sizes of 1 along some dimensions (where every pixel lies on
    # the edge), constant images, NaN.
    warnings.simplefilter("ignore")
    for _ in range(120):
        ndim = int(rng.integers(1, 4))
        # (rows of 66 pixels and more along the last axis: the vector pass
        # over the survivors' neighbours takes 64 at a time)
        shape = tuple(int(s) for s in rng.integers(1, [[300], [40, 130], [8, 8, 90]][ndim - 1]))
        noise = scipy_ndimage.gaussian_filter(rng.standard_normal(shape), 1.5)
        image = np.rint(noise / (noise.std() + 1e-9) * rng.choice([1, 4]))
        dtype = (DTYPES + [bool])[rng.integers(len(DTYPES) + 1)]
        if rng.random() < 0.1:
            image[...] = 2
        image = (image - image.min()).astype(dtype)
        if dtype in (np.float32, np.float64) and rng.random() < 0.2:
            image.flat[rng.integers(image.size)] = np.nan
        kwargs = {"allow_borders": bool(rng.random() < 0.6)}
        if rng.random() < 0.5:
            # (symmetric: under a footprint that is not, scikit-image's
            # plateaus depend on where its flood starts)
            footprint = rng.random((3,) * ndim) < 0.6
            footprint |= footprint[(slice(None, None, -1),) * ndim]
            footprint[(1,) * ndim] = True
            kwargs["footprint"] = footprint
        else:
            kwargs["connectivity"] = int(rng.integers(1, ndim + 1))
        for ours, theirs in ((morphology.local_maxima, skimage.morphology.local_maxima),
                             (morphology.local_minima, skimage.morphology.local_minima)):
            np.testing.assert_array_equal(
                ours(image, **kwargs), theirs(image, **kwargs),
                err_msg=reproducer("morphology", ours.__name__, image, kwargs))


@pytest.mark.parametrize("image", [[[5]], [[5, 5, 5]], [[5], [7], [5]], [[2, 2], [2, 2]],
                                   [[[1, 3, 1]]]])
def test_regional_extrema_where_every_pixel_touches_the_edge(image):
    image = np.array(image, np.uint8)
    for allow_borders in [True, False]:
        for ours, theirs in ((morphology.local_maxima, skimage.morphology.local_maxima),
                             (morphology.local_minima, skimage.morphology.local_minima)):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                np.testing.assert_array_equal(ours(image, allow_borders=allow_borders),
                                              theirs(image, allow_borders=allow_borders))


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32, bool])
def test_regional_extrema_framed_by_the_least_extreme_value(dtype):
    # Columns of one value each under a footprint along the columns: each
    # column a plateau, the one at the image's least extreme value (framed
    # by it) none; 3 * 4096 pixels, folded by rows of 4096 into one where
    # each pixel meets others of other columns.
    values = np.array([3, 5, 1, 4, 1, 2] * 16) % (2 if dtype is bool else 6)
    image = np.repeat(values[None, :], 128, axis=0).astype(dtype)
    footprint = np.array([[0, 1, 0], [0, 1, 0], [0, 1, 0]], bool)
    for ours, theirs in ((morphology.local_maxima, skimage.morphology.local_maxima),
                         (morphology.local_minima, skimage.morphology.local_minima)):
        for picture in [image, np.full_like(image, image.flat[0])]:
            np.testing.assert_array_equal(ours(picture, footprint=footprint),
                                          theirs(picture, footprint=footprint))


def test_h_extrema_and_flood_equal_scikit_image(rng):
    for _ in range(200):
        image = random_case(rng, levels=5)
        if image.size > 1:
            h = image.dtype.type(rng.integers(1, 3))
            for name in ("h_maxima", "h_minima"):
                np.testing.assert_array_equal(getattr(morphology, name)(image, h),
                                              getattr(skimage.morphology, name)(image, h))
        seed = tuple(int(rng.integers(0, s)) for s in image.shape)
        for kwargs in ({}, {"tolerance": 1}, {"connectivity": image.ndim}):
            np.testing.assert_array_equal(morphology.flood(image, seed, **kwargs),
                                          skimage.morphology.flood(image, seed, **kwargs))


def test_peak_local_max_gives_scikit_image_peaks_in_its_order(rng):
    for _ in range(150):
        image = random_case(rng, max_dims=3, levels=6)
        kwargs = {"min_distance": int(rng.integers(1, 4)),
                  "exclude_border": bool(rng.random() < 0.5),
                  "p_norm": float(rng.choice([1, 2, np.inf]))}
        if rng.random() < 0.3:
            kwargs["num_peaks"] = int(rng.integers(1, 4))
        if rng.random() < 0.3:
            kwargs["labels"] = rng.integers(0, 3, image.shape)
        if rng.random() < 0.3:
            kwargs["threshold_rel"] = 0.5
        np.testing.assert_array_equal(feature.peak_local_max(image, **kwargs),
                                      skimage.feature.peak_local_max(image, **kwargs),
                                      err_msg=reproducer("feature", "peak_local_max", image,
                                                         kwargs))
