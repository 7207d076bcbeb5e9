"""Global propagation over chunks: a chunk-local propagation (a
reconstruction, a dilation repeated within a mask) run over overlapping
chunks, each pass reading its neighbours' latest state from the overlap,
until a pass changes nothing. Each chunk's result is never above the
whole-array result and the final state is a fixed point of the propagation
everywhere, so the two are equal.

The number of passes depends on the data, so this computes: each pass is
persisted on the cluster, and the result is a dask array of the last."""

import dask.array as da
import numpy as np

from ._overlap import map_with_overlap


def _changed(following, state):
    """Whether a pass changed any pixel; a NaN that stays NaN is no change,
    or a state holding one would never settle."""
    differs = following != state
    if np.dtype(state.dtype).kind in "fc":
        differs &= ~(da.isnan(following) & da.isnan(state))
    return bool(differs.any().compute())


def until_stable(step, seed, others, depths, dtype):
    """step(state_block, *other_blocks) repeated over overlapping chunks of
    the state (seed first) and others until the state no longer changes."""
    modes = ["constant"] * seed.ndim
    state = map_with_overlap(step, [seed, *others], depths, modes, dtype).persist()
    while True:
        following = map_with_overlap(step, [state, *others], depths, modes, dtype).persist()
        if not _changed(following, state):
            return following
        state = following
