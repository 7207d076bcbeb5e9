"""zvneighborhood.morphology against scikit-image 0.19 on random images and
footprints: odd and even sides, shifts, 1-D to 3-D, every dtype, given
outputs, and the top-hats written over their input."""

import warnings

import numpy as np
import pytest
import skimage.morphology

from zvneighborhood import morphology
from conftest import random_image

GREY = ["erosion", "dilation", "opening", "closing", "white_tophat", "black_tophat"]
BINARY = ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing"]
SHAPES = [(17,), (9, 11), (12, 7), (5, 6, 7)]


def _random_footprint(rng, ndim):
    footprint = rng.random(rng.integers(1, 5, ndim)) < 0.6
    return footprint.astype(rng.choice([np.uint8, bool, np.float64]))


def _expected_and_ours(name, image, *args, **kwargs):
    """scikit-image's result and ours, or the type of the exception that
    scikit-image raised once ours has raised the same."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # scikit-image's own deprecation notes
            expected = getattr(skimage.morphology, name)(image.copy(), *args, **kwargs)
    except (ValueError, TypeError, RuntimeError) as error:
        with pytest.raises(type(error)):
            getattr(morphology, name)(image.copy(), *args, **kwargs)
        return type(error), type(error)
    return expected, getattr(morphology, name)(image.copy(), *args, **kwargs)


def _assert_same(expected, ours, case):
    if isinstance(expected, type):
        return
    assert ours.dtype == expected.dtype, case
    np.testing.assert_array_equal(ours, expected, err_msg=case)


@pytest.mark.parametrize("name", GREY)
@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32, np.float64, bool])
def test_grey_morphology_equals_scikit_images(rng, name, dtype):
    for shape in SHAPES:
        for _ in range(6):
            image = random_image(rng, shape, dtype)
            footprint = _random_footprint(rng, len(shape))
            case = f"{name}({image!r}, {footprint!r})"
            _assert_same(*_expected_and_ours(name, image, footprint), case)
        _assert_same(*_expected_and_ours(name, image), f"{name} of {shape} by default")


@pytest.mark.parametrize("name", ["erosion", "dilation"])
def test_shifted_even_footprints_equal_scikit_images(rng, name):
    for _ in range(20):
        image = random_image(rng, (8, 9), np.uint8)
        footprint = rng.random(rng.choice([2, 3, 4], 2)) < 0.7
        for shift_x in (False, True):
            for shift_y in (False, True):
                expected, ours = _expected_and_ours(name, image, footprint, shift_x=shift_x,
                                                    shift_y=shift_y)
                _assert_same(expected, ours, f"{name} {footprint!r} {shift_x} {shift_y}")


@pytest.mark.parametrize("name", GREY)
def test_grey_morphology_into_out_and_over_the_image(rng, name):
    image = random_image(rng, (10, 9), np.int32)
    footprint = _random_footprint(rng, 2)
    expected = getattr(skimage.morphology, name)(image, footprint)
    out = np.full(image.shape, -7, np.int32)
    assert getattr(morphology, name)(image, footprint, out=out) is out
    np.testing.assert_array_equal(out, expected)
    if name.endswith("tophat"):
        # Written over the image, the same top-hat (scikit-image's white
        # top-hat then subtracts another opening: see the README).
        over = image.copy()
        assert getattr(morphology, name)(over, footprint, out=over) is over
        np.testing.assert_array_equal(over, expected)


@pytest.mark.parametrize("name", BINARY)
def test_binary_morphology_equals_scikit_images(rng, name):
    for shape in SHAPES:
        for _ in range(8):
            image = rng.random(shape) < rng.random()
            footprint = _random_footprint(rng, len(shape))
            case = f"{name}({image!r}, {footprint!r})"
            _assert_same(*_expected_and_ours(name, image, footprint), case)
            out = np.empty(shape, bool)
            expected = getattr(skimage.morphology, name)(image, footprint)
            assert getattr(morphology, name)(image, footprint, out=out) is out
            np.testing.assert_array_equal(out, expected, err_msg=case)
        _assert_same(*_expected_and_ours(name, image.astype(np.uint8)), f"{name} of uint8")


@pytest.mark.parametrize("name", GREY + BINARY + ["reconstruction"])
def test_selem_is_footprint_with_scikit_images_warning(name):
    image = np.arange(20).reshape(4, 5) % 3 == 0
    images = (image * 0, image) if name == "reconstruction" else (image,)
    with pytest.warns(FutureWarning, match=f"`selem` is a deprecated argument name for `{name}`") as caught:
        ours = getattr(morphology, name)(*images, selem=np.ones((3, 1)))
    assert caught[0].filename == __file__  # the warning points at the caller
    np.testing.assert_array_equal(ours, getattr(morphology, name)(*images, footprint=np.ones((3, 1))))


@pytest.mark.parametrize("name, args", [
    ("disk", [0, 1, 4, 7, 2.5]), ("diamond", [0, 1, 3, 1.5]), ("square", [1, 4]),
    ("cube", [1, 3]), ("ball", [0, 1, 3, 1.5]), ("octahedron", [0, 2, 2.5]), ("star", [1, 2, 5, 8]),
])
def test_footprints_are_scikit_images(name, args):
    for arg in args:
        for dtype in (np.uint8, bool):
            _assert_same(getattr(skimage.morphology, name)(arg, dtype=dtype),
                         getattr(morphology, name)(arg, dtype=dtype), f"{name}({arg})")


def test_two_sided_footprints_are_scikit_images():
    from skimage.morphology import footprints
    for a in range(6):
        for b in range(6):
            _assert_same(footprints.ellipse(a, b), morphology.ellipse(a, b), f"ellipse({a}, {b})")
            _assert_same(footprints.rectangle(a + 1, b + 1), morphology.rectangle(a + 1, b + 1),
                         f"rectangle({a + 1}, {b + 1})")
    with pytest.warns(FutureWarning, match="`width` is a deprecated argument name"):
        assert morphology.rectangle(width=2, height=3).shape == (2, 3)
