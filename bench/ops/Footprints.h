#ifndef ZVNEIGHBORHOOD_BENCH_OPS_FOOTPRINTS_H
#define ZVNEIGHBORHOOD_BENCH_OPS_FOOTPRINTS_H

#include <cstdint>
#include <vector>

#include "zvneighborhood/Neighborhood.h"

namespace zvbench::ops {

// Every offset of a box of the given radius in numDims dimensions, in
// storage order (dimension 0 fastest), as scipy reads a footprint array.
// With round, only the offsets within that Euclidean radius: scikit-image's
// disk and ball.
inline Neighborhood ballNeighborhood(std::size_t numDims, std::int64_t radius, bool round) {
  Neighborhood neighborhood(numDims);
  std::vector<std::int64_t> offsets(numDims, -radius);
  for (;;) {
    std::int64_t squared = 0;
    for (std::int64_t o : offsets) squared += o * o;
    if (!round || squared <= radius * radius) neighborhood.addNeighbor(offsets);
    std::size_t k = 0;
    for (; k < numDims; ++k) {
      if (++offsets[k] <= radius) break;
      offsets[k] = -radius;
    }
    if (k == numDims) return neighborhood;
  }
}

}  // namespace zvbench::ops

#endif
