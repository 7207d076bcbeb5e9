#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_SLABREDUCTION_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_SLABREDUCTION_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// Measures rows 0 to numRows - 1 in kMeasureSlabs fixed slabs, each into a
// fresh accumulator from make(), and merges them into a total in slab order:
// the same additions in the same order for every thread count. One thread
// keeps one slab's accumulator at a time; more keep every slab's.
// measure(accumulator, firstRow, endRow); merge(total, part).
template <class Accumulator, class Make, class Measure, class Merge>
Accumulator reduceOverSlabs(std::size_t numRows, double numPixels, unsigned threads, StopCheck& stop,
                            const Make& make, const Measure& measure, const Merge& merge) {
  const std::size_t numSlabs = std::max<std::size_t>(1, std::min(kMeasureSlabs, numRows));
  const auto slabStart = [&](std::size_t slab) { return slab * numRows / numSlabs; };
  Accumulator total = make();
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
