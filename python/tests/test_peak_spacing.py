"""The thinning of peaks against a brute force that tests every kept peak,
with the distance as numpy computes it."""

import numpy as np
import pytest

from zvneighborhood.feature._spacing import thin_peaks


def brute_force(coordinates, spacing, p_norm, max_out):
    kept = []
    for row, point in enumerate(coordinates):
        if max_out is not None and len(kept) >= max_out:
            break
        differences = np.abs(coordinates[kept] - point).astype(np.float64)
        if np.isinf(p_norm):
            distances = differences.max(axis=1, initial=0.0)
        else:
            distances = np.array([np.sum(d ** p_norm) ** (1.0 / p_norm) for d in differences])
        if not np.any(distances < spacing):
            kept.append(row)
    return coordinates[np.array(kept, dtype=np.intp)]


@pytest.mark.parametrize("ndim", [1, 2, 3, 4])
def test_thinning_equals_the_brute_force(ndim):
    rng = np.random.default_rng(ndim)
    for _ in range(40):
        # Distinct pixels (as peaks are), clustered, negative coordinates too.
        extent = int(rng.integers(3, 40))
        points = np.unique(rng.integers(-extent, extent, (int(rng.integers(0, 200)), ndim)),
                           axis=0)
        points = points[rng.permutation(len(points))]
        spacing = float(rng.choice([0.5, 1, 1.5, 2, 3.7, 5, 12]))
        p_norm = float(rng.choice([0.5, 1, 2, 3, np.inf]))
        max_out = None if rng.random() < 0.6 else int(rng.integers(0, 9))
        expected = brute_force(points, spacing, p_norm, max_out)
        np.testing.assert_array_equal(thin_peaks(points, spacing, p_norm, max_out), expected,
                                      err_msg=f"{spacing=} {p_norm=} {max_out=}")


@pytest.mark.parametrize("p_norm", [np.nan, 0.0, -1.0])
def test_a_p_norm_that_is_no_distance_is_refused(p_norm):
    with pytest.raises(ValueError):
        thin_peaks(np.array([[0, 0], [3, 3]]), 5, p_norm, None)
