#ifndef ZVNEIGHBORHOOD_SRC_OPS_BOUNDARYMAP_H
#define ZVNEIGHBORHOOD_SRC_OPS_BOUNDARYMAP_H

#include <cstddef>

#include "src/ops/engine/RowBuffer.h"
#include "zvneighborhood/ops/BoundaryMode.h"

namespace zvneighborhood::ops {

// The coordinate inside [0, size) that coordinate stands for under mode, or
// -1 when it stands for nothing (constant and skip outside the image). size
// must be at least 1.
std::ptrdiff_t mapCoordinate(BoundaryMode mode, std::ptrdiff_t coordinate, std::ptrdiff_t size);

// mapCoordinate for every coordinate of one dimension from -before to
// size + after - 1, computed once: an operation reaching before and after
// pixels beyond the border looks coordinates up without division.
class CoordinateMap {
 public:
  CoordinateMap(BoundaryMode mode, std::size_t size, std::size_t before, std::size_t after);
  std::ptrdiff_t operator[](std::ptrdiff_t coordinate) const {
    return table_[static_cast<std::size_t>(coordinate + before_)];
  }

 private:
  std::ptrdiff_t before_;
  RowBuffer<std::ptrdiff_t> table_;
};

}  // namespace zvneighborhood::ops

#endif
