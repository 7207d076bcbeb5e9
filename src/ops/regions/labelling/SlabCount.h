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

// The workers to label an image of numRows rows with: an explicit thread
// count as given (up to the cores), 0 every core that has enough pixels;
// never more than the rows, none for an empty image.
inline std::size_t labellingWorkers(unsigned threads, std::size_t numPixels,
                                    std::size_t numRows) {
  if (numPixels == 0) return 0;
  std::size_t workers = resolveThreadCount(threads);
  if (threads == 0)
    workers = std::max<std::size_t>(1, std::min(workers, numPixels / kLabellingPixelsPerWorker));
  return std::min(workers, numRows);
}

// The slabs to cut the image into: kSlabsPerWorker for each worker, so
// that one a busy core slows down leaves its later slabs to the others; each
// slab more costs the joins across one more face, a few rows' work.
inline std::size_t labellingSlabCount(std::size_t workers, std::size_t numRows) {
  return workers <= 1 ? workers : std::min(numRows, workers * kSlabsPerWorker);
}

}  // namespace zvneighborhood::ops

#endif
