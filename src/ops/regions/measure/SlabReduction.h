#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_SLABREDUCTION_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_SLABREDUCTION_H

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// Whether the merges of a reduction must keep the slabs' order (float sums,
// the first of equal extremes) or may come in any (integer counts, boxes).
enum class MergeOrder { slabs, any };

// Measures rows 0 to numRows - 1 in kMeasureSlabs fixed slabs, each into a
// fresh accumulator from make(), and merges them into a total in slab order:
// the same additions in the same order for every thread count. One thread
// keeps one slab's accumulator at a time; more keep every slab's. Merges in
// any order take the worker pool's own slabs (as many as keep every worker
// busy: 16 fixed slabs leave 14 threads two rounds, the second of two), each
// merged into the total as it ends, under a lock: an accumulator per worker
// at a time. measure(accumulator, firstRow, endRow); merge(total, part).
template <class Accumulator, class Make, class Measure, class Merge>
Accumulator reduceOverSlabs(std::size_t numRows, double numPixels, unsigned threads, StopCheck& stop,
                            const Make& make, const Measure& measure, const Merge& merge,
                            MergeOrder order = MergeOrder::slabs) {
  const std::size_t numSlabs = std::max<std::size_t>(1, std::min(kMeasureSlabs, numRows));
  const auto slabStart = [&](std::size_t slab) { return slab * numRows / numSlabs; };
  Accumulator total = make();
  if (order == MergeOrder::any && threads != 1) {
    std::mutex merging;
    runSlabs(numRows, threads, numPixels, stop, [&](std::size_t first, std::size_t end) {
      Accumulator part = make();
      measure(part, first, end);
      const std::lock_guard<std::mutex> held(merging);
      merge(total, part);
    });
    return total;
  }
  if (threads == 1 || numSlabs == 1) {
    for (std::size_t slab = 0; slab < numSlabs; ++slab) {
      if (stop.requested()) throw OperationCancelled();
      Accumulator part = make();
      measure(part, slabStart(slab), slabStart(slab + 1));
      merge(total, part);
    }
    return total;
  }
  std::vector<Accumulator> parts(numSlabs);
  runSlabs(numSlabs, threads, numPixels, stop, [&](std::size_t first, std::size_t end) {
    for (std::size_t slab = first; slab < end; ++slab) {
      parts[slab] = make();
      measure(parts[slab], slabStart(slab), slabStart(slab + 1));
    }
  });
  for (const Accumulator& part : parts) merge(total, part);
  return total;
}

}  // namespace zvneighborhood::ops

#endif
