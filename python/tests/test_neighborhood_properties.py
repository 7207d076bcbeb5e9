"""Properties of the core's surface over footprints, centres and image
shapes that hypothesis draws (and shrinks to a smallest failing case)."""

import itertools

import numpy as np
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

from zvneighborhood import Neighborhood, neighbor_table, runs

CENTERS = {"round_up": lambda d: d // 2, "round_down": lambda d: (d - 1) // 2,
           "first": lambda d: 0, "last": lambda d: d - 1}


@st.composite
def cases(draw):
    ndim = draw(st.integers(1, 3))
    footprint = draw(hnp.arrays(bool, hnp.array_shapes(min_dims=ndim, max_dims=ndim,
                                                       min_side=1, max_side=4)))
    shape = draw(hnp.array_shapes(min_dims=ndim, max_dims=ndim, min_side=0, max_side=5))
    center = draw(st.sampled_from(sorted(CENTERS)))
    return footprint, shape, center


@settings(max_examples=60, deadline=None)
@given(cases())
def test_tables_runs_and_selections(case):
    footprint, shape, center = case
    nh = Neighborhood.from_footprint(footprint, center=center)
    centre = np.array([CENTERS[center](d) for d in footprint.shape])
    np.testing.assert_array_equal(nh.offsets, np.argwhere(footprint) - centre)

    table = neighbor_table(nh, shape)
    positions = list(itertools.product(*map(range, shape)))
    assert table.shape == (len(positions), len(nh))
    for p, position in enumerate(positions):
        for j, offset in enumerate(nh.offsets):
            neighbor = np.array(position) + offset
            inside = np.all(neighbor >= 0) and np.all(neighbor < shape)
            assert table[p, j] == (np.ravel_multi_index(neighbor, shape) if inside else -1)

    covered = 0
    for first, length, offsets in runs(nh, shape):
        assert first == covered and length >= 1
        for p in range(first, first + length):
            np.testing.assert_array_equal(p + offsets, table[p][table[p] >= 0])
        covered += length
    assert covered == len(positions)

    # The centre's flat step splits the neighbors into three parts.
    parts = [nh.trailing(), nh.leading()]
    origin_count = int(np.sum(np.all(nh.offsets == 0, axis=1)))
    assert sum(len(part) for part in parts) + origin_count == len(nh)
    assert len(nh.without_origin()) == len(nh) - origin_count
    assert nh.reflect().leading() == nh.trailing().reflect()
