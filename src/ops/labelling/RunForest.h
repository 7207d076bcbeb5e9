#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNFOREST_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNFOREST_H

// The equivalences between runs: a union-find forest over run numbers, and
// the sweep that finds which runs of two rows touch under one footprint row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/labelling/RowRuns.h"
#include "src/ops/labelling/RunNeighborhood.h"

namespace zvneighborhood::ops {

// Runs are numbered in linear order of their first pixels. Every tree's
// root is its smallest number, so parent[x] <= x throughout: the root of a
// component is the run where the linear order first meets it.
inline std::size_t findRoot(std::size_t* parent, std::size_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

inline void unite(std::size_t* parent, std::size_t a, std::size_t b) {
  a = findRoot(parent, a);
  b = findRoot(parent, b);
  if (a < b)
    parent[b] = a;
  else if (b < a)
    parent[a] = b;
}

// Replaces each run's parent by its component's label, 1, 2, ... in the
// order of the roots; returns the count. Relies on parent[x] <= x: the
// entries below x already hold labels when x is reached.
inline std::size_t numberComponents(std::size_t* parent, std::size_t count) {
  std::size_t components = 0;
  for (std::size_t x = 0; x < count; ++x) {
    const std::size_t p = parent[x];
    parent[x] = p == x ? ++components : parent[p];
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
