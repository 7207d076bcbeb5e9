#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_SLABCOUNT_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_SLABCOUNT_H

#include <algorithm>
#include <cstddef>

#include "src/ops/engine/SlabThreads.h"

namespace zvneighborhood::ops {

// Labelling costs one to a few nanoseconds per pixel, so a worker repays
// its start, its share of the joins across slab faces and a late start on
// a busy machine only with about a million pixels of its own.
constexpr std::size_t kLabellingPixelsPerWorker = std::size_t(1) << 20;

// The slabs (one per worker) to cut an image of numRows rows into: an
// explicit thread count as given, 0 every core that has enough pixels;
// never more slabs than rows, none for an empty image.
inline std::size_t labellingSlabCount(unsigned threads, std::size_t numPixels,
                                      std::size_t numRows) {
  if (numPixels == 0) return 0;
  std::size_t slabs = resolveThreadCount(threads);
  if (threads == 0)
    slabs = std::max<std::size_t>(1, std::min(slabs, numPixels / kLabellingPixelsPerWorker));
  return std::min(slabs, numRows);
}

}  // namespace zvneighborhood::ops

#endif
