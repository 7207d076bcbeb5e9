"""A plain model of the sound watershed_ift, independent of the library's
linked lists: a binary heap of (cost, side, age) with stale entries skipped.
Entries put at a list's head leave before those put at its tail and among
themselves newest first; entries put at its tail leave oldest first."""

import heapq
import itertools

import numpy as np


def watershed_ift_model(image, markers, structure):
    """(labels int64, whether a pixel ever fell to a lower cost while alone
    at its former cost), neighbours inside the image only."""
    image = np.asarray(image).astype(np.int64)
    labels = np.asarray(markers).astype(np.int64).copy()
    shape = image.shape
    offsets = [tuple(int(c) - 1 for c in index) for index in np.argwhere(structure)
               if any(c != 1 for c in index)]
    cost = {}
    count_at = {}
    heap = []
    clock = itertools.count()

    def push(p, level, label):
        age = next(clock)
        heapq.heappush(heap, (level, 0, -age, p) if label > 0 else (level, 1, age, p))
        count_at[level] = count_at.get(level, 0) + 1

    for p in np.ndindex(*shape):
        if labels[p] != 0:
            cost[p] = 0
            push(p, 0, labels[p])
    lone_move = False
    done = set()
    while heap:
        level, _, _, p = heapq.heappop(heap)
        if p in done or cost[p] != level:
            continue
        done.add(p)
        count_at[level] -= 1
        for offset in offsets:
            q = tuple(a + b for a, b in zip(p, offset))
            if not all(0 <= c < size for c, size in zip(q, shape)):
                continue
            new = max(level, abs(int(image[q]) - int(image[p])))
            if q in cost and new >= cost[q]:
                continue
            if q in cost:
                lone_move = lone_move or count_at[cost[q]] == 1
                count_at[cost[q]] -= 1
            cost[q] = new
            labels[q] = labels[p]
            push(q, new, labels[q])
    return labels, lone_move
