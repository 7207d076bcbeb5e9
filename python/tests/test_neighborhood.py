"""The core's Python surface: neighborhoods from connectivities and
footprints in numpy's axis order, their selections, neighbor tables and runs,
each against numpy or scipy."""

import itertools

import numpy as np
import pytest
import scipy.ndimage as scipy_ndimage

from zvneighborhood import Neighborhood, check_domain, neighbor_table, runs

CENTERS = {"round_up": lambda d: d // 2, "round_down": lambda d: (d - 1) // 2,
           "first": lambda d: 0, "last": lambda d: d - 1}


def structure_offsets(structure):
    """Offsets of a scipy structure's true elements from its centre, C order."""
    structure = np.asarray(structure)
    return np.argwhere(structure) - np.array(structure.shape) // 2


@pytest.mark.parametrize("ndim, connectivity, steps", [
    (2, 4, 1), (2, 8, 2), (3, 6, 1), (3, 18, 2), (3, 26, 3)])
def test_named_connectivities_are_scipys_structures(ndim, connectivity, steps):
    expected = structure_offsets(scipy_ndimage.generate_binary_structure(ndim, steps))
    np.testing.assert_array_equal(Neighborhood.from_connectivity(ndim, connectivity).offsets,
                                  expected)
    assert Neighborhood.from_connectivity(ndim, connectivity).offsets.dtype == np.int64


@pytest.mark.parametrize("ndim", [1, 2, 3, 4])
def test_counted_connectivities_are_scipys_structures(ndim):
    for steps in range(1, ndim + 1):
        nh = Neighborhood.from_connectivity(ndim, steps)
        assert nh.ndim == ndim
        np.testing.assert_array_equal(
            nh.offsets, structure_offsets(scipy_ndimage.generate_binary_structure(ndim, steps)))


@pytest.mark.parametrize("ndim, connectivity, error", [
    (2, 6, ValueError), (3, 4, ValueError), (2, 0, ValueError), (0, 1, ValueError),
    (3, 5, ValueError), (2, 1.0, TypeError)])
def test_bad_connectivities(ndim, connectivity, error):
    with pytest.raises(error):
        Neighborhood.from_connectivity(ndim, connectivity)


def test_a_connectivity_the_core_refuses_carries_its_identifier():
    with pytest.raises(ValueError) as raised:
        Neighborhood.from_connectivity(3, 7)
    assert raised.value.identifier == "images:neighborhood:invalidScalarDomain"


def test_footprint_offsets_follow_numpy_axes_in_flat_order(rng):
    footprint = rng.random((3, 4, 2)) < 0.5
    for center, position in CENTERS.items():
        nh = Neighborhood.from_footprint(footprint, center=center)
        centre = [position(d) for d in footprint.shape]
        np.testing.assert_array_equal(nh.offsets, np.argwhere(footprint) - centre)
    for dtype in (np.float64, np.float32, np.int8, np.uint8, np.int16, np.uint16, np.int32,
                  np.uint32, np.int64, np.uint64):
        assert Neighborhood.from_footprint(footprint.astype(dtype)) == \
            Neighborhood.from_footprint(footprint)
    for view in (np.asfortranarray(footprint), footprint[::-1][::-1], footprint.T.copy().T):
        assert Neighborhood.from_footprint(view) == Neighborhood.from_footprint(footprint)


def brute_force_table(offsets, shape):
    """Per C-order pixel, the flat index of pixel + offset, -1 outside."""
    table = np.full((int(np.prod(shape)), len(offsets)), -1, np.int64)
    for p, position in enumerate(itertools.product(*map(range, shape))):
        for j, offset in enumerate(offsets):
            neighbor = np.array(position) + offset
            if np.all(neighbor >= 0) and np.all(neighbor < shape):
                table[p, j] = np.ravel_multi_index(neighbor, shape)
    return table


@pytest.mark.parametrize("shape", [(1,), (5,), (4, 3), (2, 1, 3), (3, 2, 2, 2), (0, 3)])
def test_neighbor_tables_and_runs_agree_with_brute_force(shape, rng):
    footprint = rng.random((3,) * len(shape)) < 0.6
    nh = Neighborhood.from_footprint(footprint, center="first")
    expected = brute_force_table(nh.offsets, shape)
    np.testing.assert_array_equal(neighbor_table(nh, shape), expected)
    covered = 0
    for first, length, offsets in runs(nh, shape):
        assert first == covered
        for p in range(first, first + length):
            row = expected[p]
            np.testing.assert_array_equal(p + offsets, row[row >= 0])
        covered += length
    assert covered == expected.shape[0]


def test_shapes_of_another_rank_are_refused():
    with pytest.raises(ValueError):
        neighbor_table(Neighborhood.from_connectivity(2, 1), (3, 3, 3))


@pytest.mark.parametrize("center, origin_of", [
    ("round_up", lambda d: 0), ("round_down", lambda d: -1 if d % 2 == 0 else 0),
    ("first", lambda d: -(d // 2)), ("last", lambda d: (d - 1) - d // 2)])
def test_center_modes_are_scipys_origins_for_even_footprints(center, origin_of, rng):
    for _ in range(20):
        shape = tuple(int(s) for s in rng.integers(2, 9, 2))
        fshape = tuple(int(2 * e) for e in rng.integers(1, 3, 2))
        footprint = rng.random(fshape) < 0.6
        footprint.flat[0] = True
        image = rng.random(shape)
        nh = Neighborhood.from_footprint(footprint, center=center)
        table = neighbor_table(nh, shape)
        values = np.where(table >= 0, image.ravel()[table], np.inf)
        ours = values.min(axis=1).reshape(shape)
        expected = scipy_ndimage.minimum_filter(
            image, footprint=footprint, mode="constant", cval=np.inf,
            origin=[origin_of(d) for d in fshape])
        np.testing.assert_array_equal(ours, expected)


def flat_steps(offsets):
    """Each offset's sign in flat (C) order: its first nonzero component's."""
    return [next((np.sign(c) for c in row if c != 0), 0) for row in offsets]


def test_leading_trailing_and_origin_split_by_flat_order(rng):
    footprint = rng.random((3, 4, 3)) < 0.7
    footprint[1, 2, 1] = True
    nh = Neighborhood.from_footprint(footprint)
    signs = flat_steps(nh.offsets)
    np.testing.assert_array_equal(nh.leading().offsets,
                                  nh.offsets[[s > 0 for s in signs]])
    np.testing.assert_array_equal(nh.trailing().offsets,
                                  nh.offsets[[s < 0 for s in signs]])
    np.testing.assert_array_equal(nh.without_origin().offsets,
                                  nh.offsets[[s != 0 for s in signs]])
    np.testing.assert_array_equal(nh.reflect().offsets, -nh.offsets)
    assert nh.reflect().reflect() == nh
    # A scan that has seen the trailing neighbors sees exactly those with a
    # lower flat index.
    table = neighbor_table(nh.trailing(), (5, 6, 4))
    pixels = np.arange(table.shape[0])[:, None]
    assert np.all((table < pixels) | (table == -1))


DOMAINS = [
    (np.ones((3, 3)), None),
    (np.zeros((0, 0)), None),
    (np.float64(26), None),
    (np.array(-0.0), None),
    (np.array([[0.0, 2.0]]), "invalidDomain"),
    (np.array([1.0, np.nan]), "invalidDomain"),
    (np.array([[4.0], [4.0]]), "invalidDomain"),
    (np.float64(5), "invalidScalarDomain"),
    (np.array([np.nan]), "invalidScalarDomain"),
    (np.ones((3, 3), bool), "domainMustBeRealDoubleArray"),
    (np.ones(2, np.uint8), "domainMustBeRealDoubleArray"),
    (np.ones(2, complex), "domainMustBeRealDoubleArray"),
]


@pytest.mark.parametrize("domain, identifier", DOMAINS)
def test_check_domain_raises_the_cores_identifiers(domain, identifier):
    if identifier is None:
        check_domain(domain)
        return
    with pytest.raises(ValueError) as raised:
        check_domain(domain)
    assert raised.value.identifier == "images:neighborhood:" + identifier
    assert raised.value.message in str(raised.value)


def test_sparse_domains_are_refused():
    import scipy.sparse

    with pytest.raises(TypeError) as raised:
        check_domain(scipy.sparse.csr_matrix(np.eye(3)))
    assert raised.value.identifier == "images:neighborhood:domainMustBeNonsparse"


def test_center_modes_by_the_cores_numbers():
    footprint = np.ones((2, 4), bool)
    for name, number in [("round_up", 0), ("round_down", 2), ("first", 4), ("last", 8)]:
        assert Neighborhood.from_footprint(footprint, center=number) == \
            Neighborhood.from_footprint(footprint, center=name)
    for bad in ("middle", 3, True, None):
        with pytest.raises(ValueError):
            Neighborhood.from_footprint(footprint, center=bad)
