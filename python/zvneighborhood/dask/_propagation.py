"""Global propagation over chunks: a chunk-local propagation (a
reconstruction, a dilation repeated within a mask) run over overlapping
chunks, each pass reading its neighbours' latest state from the overlap,
until a pass changes nothing. Each chunk's result is never above the
whole-array result and the final state is a fixed point of the propagation
everywhere, so the two are equal.

The number of passes depends on the data, so this computes: each pass is
persisted on the cluster, and the result is a dask array of the last."""

from ._overlap import map_with_overlap


def until_stable(step, seed, others, depths, dtype):
    """step(state_block, *other_blocks) repeated over overlapping chunks of
    the state (seed first) and others until the state no longer changes."""
    modes = ["constant"] * seed.ndim
    state = map_with_overlap(step, [seed, *others], depths, modes, dtype).persist()
    while True:
        following = map_with_overlap(step, [state, *others], depths, modes, dtype).persist()
        if not bool((following != state).any().compute()):
            return following
        state = following
