#ifndef ZVNEIGHBORHOOD_SRC_OPS_FOOTPRINTLAYOUT_H
#define ZVNEIGHBORHOOD_SRC_OPS_FOOTPRINTLAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"

namespace zvneighborhood::ops {

// A footprint cut into rows along dimension 0: the neighbors that share
// their offsets in dimensions 1 and up read the same source row. Built once
// per call, for an image with pixels of sizes under mode: offsets reaching
// farther than twice a size are brought within it (boundedOffset), so that
// the reach below counts in pixels of the image.
struct FootprintLayout {
  FootprintLayout(const Footprint& footprint, const std::vector<std::size_t>& sizes,
                  BoundaryMode mode);

  std::size_t numDims;
  // Per dimension, how far the footprint reaches below 0 and above the last
  // coordinate (never negative).
  std::vector<std::size_t> before;
  std::vector<std::size_t> after;
  // Per footprint row, its offsets in dimensions 1 to numDims - 1.
  std::vector<std::vector<std::int64_t>> rowOffsets;
  // Per neighbor, in footprint order: its row and its dimension-0 offset.
  std::vector<std::size_t> neighborRow;
  std::vector<std::ptrdiff_t> neighborShift;
};

}  // namespace zvneighborhood::ops

#endif
