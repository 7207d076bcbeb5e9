#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNFOREST_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNFOREST_H

// The equivalences between runs: a union-find forest over run numbers, and
// the sweep that finds which runs of two rows touch under one footprint row.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"

namespace zvneighborhood::ops {

// Runs (or pixel labels) are numbered in linear order of their first
// pixels. Every tree's root is its smallest number, so parent[x] <= x
// throughout: the root of a component is where the linear order first
// meets it. Index is the forest's integer type.
template <class Index>
Index findRoot(Index* parent, Index x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Joins the trees of a and b; returns the joined tree's root.
template <class Index>
Index unite(Index* parent, Index a, Index b) {
  a = findRoot(parent, a);
  b = findRoot(parent, b);
  if (a < b) {
    parent[b] = a;
    return a;
  }
  parent[a] = b;
  return b;
}

// findRoot and unite for forests that several threads join at once: every
// entry is read and written atomically. A root is linked only by a compare
// and swap that still sees it a root, and always below a smaller root, and
// halving a path writes only an entry's ancestor over its parent: whatever
// the threads' order, each tree's root is its smallest number, so the
// forest numbers its components as the sequential one does.
template <class Index>
Index findRootConcurrently(Index* parent, Index x) {
  for (;;) {
    const Index p = __atomic_load_n(&parent[x], __ATOMIC_RELAXED);
    if (p == x) return x;
    const Index grandparent = __atomic_load_n(&parent[p], __ATOMIC_RELAXED);
    if (grandparent != p) __atomic_store_n(&parent[x], grandparent, __ATOMIC_RELAXED);
    x = grandparent;
  }
}

template <class Index>
void uniteConcurrently(Index* parent, Index a, Index b) {
  for (;;) {
    a = findRootConcurrently(parent, a);
    b = findRootConcurrently(parent, b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    Index expected = a;
    if (__atomic_compare_exchange_n(&parent[a], &expected, b, false, __ATOMIC_RELAXED,
                                    __ATOMIC_RELAXED))
      return;
  }
}

// Replaces each entry first to end - 1 by its component's label, counting
// on from components in the order of the roots; returns the new count.
// Relies on parent[x] <= x: the entries below x already hold labels when x
// is reached (entries before first too, when their trees reach there).
template <class Index>
std::size_t numberComponents(Index* parent, std::size_t first, std::size_t end,
                             std::size_t components) {
  for (std::size_t x = first; x < end; ++x) {
    const Index p = parent[x];
    parent[x] = p == x ? static_cast<Index>(++components) : parent[p];
  }
  return components;
}

// touch(i, j) for every run i of source (the row being joined) and run j
// of target (a row it reaches) with an offset d in the interval such that
// some pixel of run i plus d is a pixel of run j. Both lists are in order;
// one pass over each, as runs and their shifted copies are both sorted.
template <class Position, class Touch>
void forEachTouchingPair(const Run<Position>* source, std::size_t numSource, const Run<Position>* target,
                         std::size_t numTarget, OffsetInterval interval, Touch&& touch) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < numSource; ++i) {
    // Pixels of target that run i reaches: reachBegin to reachEnd - 1.
    const std::int64_t reachBegin = static_cast<std::int64_t>(source[i].begin) + interval.first;
    const std::int64_t reachEnd = static_cast<std::int64_t>(source[i].end) + interval.last;
    while (first < numTarget && static_cast<std::int64_t>(target[first].end) <= reachBegin)
      ++first;
    for (std::size_t j = first;
         j < numTarget && static_cast<std::int64_t>(target[j].begin) < reachEnd; ++j)
      touch(i, j);
  }
}

}  // namespace zvneighborhood::ops

#endif
