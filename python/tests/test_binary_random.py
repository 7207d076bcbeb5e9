"""Labelling and binary morphology against scipy.ndimage on random cases: 1
to 4 dimensions, sizes 1 to 13, random and even structures, every valid
origin, every dtype scipy accepts, masks, border values, iterations,
threads 1 and 4. A failure prints the call that reproduces it.

scipy's repeats that follow changed pixels (brute_force=False) write
outside their buffers on some origins (test_binary_cases checks ours on
one such case against a model); scipy is called with brute_force=True,
whose result it documents to be the same."""

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage
from conftest import random_image, reproducer

DTYPES = [np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
          np.uint64, np.float32, np.float64]
LABEL_OUTPUTS = [None, np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64,
                 np.uint64, np.float32, np.float64]
MORPHOLOGY = ["binary_erosion", "binary_dilation", "binary_opening", "binary_closing",
              "binary_propagation"]
CASES = 300


def random_shape(rng):
    ndim = int(rng.integers(1, 5))
    shape = [int(s) for s in rng.integers(1, 14 if ndim <= 2 else 7, ndim)]
    if ndim > 2 and rng.random() < 0.2:
        shape[rng.integers(ndim)] = 13
    return tuple(shape)


def sparse_image(rng, shape, dtype):
    """Mostly zeros or mostly nonzero, so that components and holes vary."""
    image = random_image(rng, shape, dtype)
    image[rng.random(shape) < rng.random()] = 0
    return image


def random_structure(rng, ndim, with_centre):
    shape = tuple(int(e) for e in rng.integers(1, 5, ndim))
    structure = rng.random(shape) < rng.uniform(0.3, 0.9)
    origin = [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in shape]
    if with_centre:
        structure[tuple(e // 2 + o for e, o in zip(shape, origin))] = True
    return structure, origin if rng.random() < 0.8 or len(set(origin)) > 1 else origin[0]


def centre_holds(structure, origin):
    origin = np.broadcast_to(origin, (structure.ndim,))
    return bool(structure[tuple(e // 2 + o for e, o in zip(structure.shape, origin))])


def assert_same(expected, actual, call):
    assert actual.dtype == expected.dtype and actual.shape == expected.shape, call
    assert np.array_equal(actual, expected), call


def test_label_matches_scipy(rng):
    for _ in range(CASES):
        shape = random_shape(rng)
        image = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
        kwargs = {}
        if rng.random() < 0.8:
            structure = rng.random((3,) * len(shape)) < 0.5
            kwargs["structure"] = structure | structure[(slice(None, None, -1),) * len(shape)]
        output = LABEL_OUTPUTS[rng.integers(len(LABEL_OUTPUTS))]
        if output is not None:
            kwargs["output"] = output
        threads = int(rng.choice([1, 4]))
        call = reproducer("ndimage", "label", image, kwargs) + f"  # threads={threads}"
        try:
            expected = scipy_ndimage.label(image, **kwargs)
        except RuntimeError:
            with pytest.raises(RuntimeError):
                ndimage.label(image, **kwargs, threads=threads)
            continue
        actual = ndimage.label(image, **kwargs, threads=threads)
        assert actual[1] == expected[1], call
        assert_same(expected[0], actual[0], call)


def random_morphology_case(rng, name):
    shape = random_shape(rng)
    image = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
    iterations = -1 if name == "binary_propagation" else int(rng.choice([1, 1, 2, 3, 0, -1]))
    # Without its centre a structure's repeats until nothing changes may
    # cycle, and scipy then loops for ever.
    structure, origin = random_structure(rng, len(shape), with_centre=iterations < 1)
    kwargs = {"structure": structure, "origin": origin}
    if name != "binary_propagation":
        kwargs["iterations"] = iterations
    if rng.random() < 0.4:
        kwargs["mask"] = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
    kwargs["border_value"] = int(rng.integers(2))
    if rng.random() < 0.2:
        kwargs["output"] = np.zeros(shape, DTYPES[rng.integers(len(DTYPES))])
    return image, kwargs


@pytest.mark.parametrize("name", MORPHOLOGY)
def test_binary_morphology_matches_scipy(name, rng):
    for _ in range(CASES):
        image, kwargs = random_morphology_case(rng, name)
        threads = int(rng.choice([1, 4]))
        ours = dict(kwargs)
        if "output" in kwargs:
            ours["output"] = np.zeros_like(kwargs["output"])
        if name != "binary_propagation":
            ours["brute_force"] = bool(rng.integers(2))
        call = reproducer("ndimage", name, image, ours) + f"  # threads={threads}"
        theirs = dict(kwargs)
        if name != "binary_propagation":
            theirs["brute_force"] = True
        if name == "binary_propagation":
            expected = scipy_ndimage.binary_dilation(image, iterations=-1, brute_force=True,
                                                     **theirs)
        else:
            expected = getattr(scipy_ndimage, name)(image, **theirs)
        actual = getattr(ndimage, name)(image, **ours, threads=threads)
        assert_same(expected, actual, call)
        if "output" in ours:
            assert actual is ours["output"], call


def test_binary_fill_holes_matches_scipy(rng):
    for _ in range(CASES):
        shape = random_shape(rng)
        image = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
        structure, origin = random_structure(rng, len(shape), with_centre=True)
        kwargs = {"structure": structure, "origin": origin}
        threads = int(rng.choice([1, 4]))
        call = reproducer("ndimage", "binary_fill_holes", image, kwargs) + f"  # threads={threads}"
        # scipy's propagation from nothing, through the background, with a
        # true border: its fill_holes spelled out, on scipy's brute-force path.
        reached = scipy_ndimage.binary_dilation(np.zeros(shape, bool), iterations=-1,
                                                mask=image == 0, border_value=1,
                                                brute_force=True, **kwargs)
        assert_same(~reached, ndimage.binary_fill_holes(image, **kwargs, threads=threads), call)


def test_fill_holes_by_components_matches_scipy(rng):
    """Symmetric structures that hold their centre, which fill the holes by
    labelling: extents to 5, so that the border the outside is reached from
    is two pixels deep at a row's ends, on images of many rows cut into
    slabs; every thread count gives scipy's result."""
    for _ in range(CASES // 2):
        ndim = int(rng.integers(1, 4))
        shape = tuple(int(s) for s in rng.integers(1, 40 if ndim <= 2 else 12, ndim))
        image = sparse_image(rng, shape, np.bool_)
        extents = tuple(int(rng.choice([1, 3, 5])) for _ in range(ndim))
        structure = rng.random(extents) < rng.uniform(0.2, 0.8)
        structure |= structure[(slice(None, None, -1),) * ndim]
        structure[tuple(e // 2 for e in extents)] = True
        call = reproducer("ndimage", "binary_fill_holes", image, {"structure": structure})
        reached = scipy_ndimage.binary_dilation(np.zeros(shape, bool), iterations=-1,
                                                mask=~image, border_value=1,
                                                brute_force=True, structure=structure)
        for threads in (1, 3, 7):
            assert_same(~reached, ndimage.binary_fill_holes(image, structure, threads=threads),
                        f"{call}  # threads={threads}")


def test_propagation_through_a_mask_matches_scipy(rng):
    # Centred symmetric structures without origin or border: the cases that
    # run as a reconstruction; masks and seeds of any dtype, either side.
    for _ in range(CASES // 3):
        shape = random_shape(rng)
        image = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
        mask = sparse_image(rng, shape, DTYPES[rng.integers(len(DTYPES))])
        structure = scipy_ndimage.generate_binary_structure(len(shape),
                                                            int(rng.integers(1, len(shape) + 1)))
        if rng.random() < 0.3:
            structure = scipy_ndimage.iterate_structure(structure, 2)
        kwargs = {"structure": structure, "mask": mask}
        call = reproducer("ndimage", "binary_propagation", image, kwargs)
        expected = scipy_ndimage.binary_dilation(image, iterations=-1, brute_force=True, **kwargs)
        assert_same(expected, ndimage.binary_propagation(image, **kwargs), call)
        assert_same(expected, ndimage.binary_dilation(image, iterations=0, **kwargs), call)


# Images of many rows, so that with several threads every slab is at least
# the rows a face reaches back (the faces are then joined in rounds, in
# parallel), and a thin one where they are not: noise (labelled pixel by
# pixel) and blobs (by runs), values for label images too.
@pytest.mark.parametrize("shape", [(20, 24, 90), (5, 7, 700), (200, 150), (2, 3000)])
def test_label_across_many_slab_faces(shape):
    rng = np.random.default_rng(sum(shape))
    noise = rng.random(shape) < 0.5
    blobs = scipy_ndimage.uniform_filter(rng.random(shape), 5) > 0.5
    for image in (noise, blobs, rng.integers(0, 3, shape).astype(np.uint8)):
        for connectivity in (1, len(shape)):
            structure = scipy_ndimage.generate_binary_structure(len(shape), connectivity)
            expected = scipy_ndimage.label(image, structure)
            for threads in (2, 5, 14):
                actual = ndimage.label(image, structure, threads=threads)
                assert actual[1] == expected[1], (shape, connectivity, threads)
                np.testing.assert_array_equal(actual[0], expected[0])
