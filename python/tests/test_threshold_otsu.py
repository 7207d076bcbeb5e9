"""threshold_otsu against scikit-image 0.19's on random images of every
dtype and histogram form: the same threshold, of the same type, or the
same exception."""

import warnings

import numpy as np
import pytest
import skimage.data
import skimage.filters

from zvneighborhood import filters


def _outcome(function, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            found = function(*args, **kwargs)
        except Exception as error:  # noqa: BLE001 - the exception type is compared
            return type(error)
    return type(found), found


def _images():
    rng = np.random.default_rng(23)
    yield "coins", skimage.data.coins()
    yield "bimodal float64", np.concatenate([rng.normal(0, 1, 500), rng.normal(6, 2, 300)])
    yield "float32 3-D", rng.normal(size=(6, 7, 8)).astype(np.float32)
    yield "float32 spread", (rng.exponential(size=(20, 20)) * 1e6).astype(np.float32)
    yield "tiny floats", np.array([1e-300, 2e-300, 5e-300, 9e-300])
    yield "int16 signed", rng.integers(-300, 300, (40, 40)).astype(np.int16)
    yield "uint16", rng.integers(0, 4000, (30, 31)).astype(np.uint16)
    yield "int64 few values", rng.integers(0, 5, (7, 7))
    yield "int8 two values", np.array([-128, 127, 127], np.int8)
    yield "bool", rng.random((9, 9)) < 0.4
    yield "constant", np.full((3, 3), 7.5)
    yield "NaN", np.array([0.0, np.nan, 1.0])
    yield "inf", np.array([0.0, np.inf, 1.0])
    yield "strided", skimage.data.camera()[::3, ::-2]
    yield "big-endian", rng.normal(size=(10, 10)).astype(">f8")


@pytest.mark.parametrize("name,image", list(_images()))
@pytest.mark.parametrize("nbins", [256, 7, 2, 1])
def test_threshold_equals_scikit_image(name, image, nbins):
    ours = _outcome(filters.threshold_otsu, image, nbins, threads=3)
    assert ours == _outcome(skimage.filters.threshold_otsu, image, nbins), name


def test_given_histograms_and_refusals():
    counts = np.array([0, 4, 0, 1, 9, 3, 0])
    for hist in (counts, (counts, np.linspace(0, 1, 7))):
        assert _outcome(filters.threshold_otsu, hist=hist) == \
            _outcome(skimage.filters.threshold_otsu, hist=hist)
    for image in (np.zeros((0, 4)), None):
        assert _outcome(filters.threshold_otsu, image) == \
            _outcome(skimage.filters.threshold_otsu, image)


def test_sound_where_scikit_image_fails():
    # scikit-image's bincount refuses uint64, and would allocate a bin for
    # every integer between far extremes; both are a plain threshold.
    assert filters.threshold_otsu(np.array([1, 2, 9, 10], np.uint64)) == 2
    assert filters.threshold_otsu(np.array([0, 1, 2**40, 2**40 + 1] * 3)) == 1
    assert filters.threshold_otsu(np.array([1, 2, 2**63 + 5, 2**63 + 9] * 3, np.uint64)) == 2
    with pytest.raises(NotImplementedError):
        filters.threshold_otsu(np.array([1, 2, 3], np.float16))
