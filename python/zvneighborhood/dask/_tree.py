"""Partial results joined pairwise in a tree of tasks: depth log2 of their
count, no task holding more than two."""

import dask


def tree_reduce(join, parts):
    """The delayed join of delayed parts (at least one), pairwise."""
    while len(parts) > 1:
        joined = [dask.delayed(join)(parts[k], parts[k + 1]) for k in range(0, len(parts) - 1, 2)]
        parts = joined + parts[len(parts) - len(parts) % 2:]
    return parts[0]
