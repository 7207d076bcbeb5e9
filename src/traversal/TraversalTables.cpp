#include "src/traversal/TraversalTables.h"

#include <vector>

namespace traversal {

void fillExtendedSize(const std::size_t* imageSize, std::size_t numImageDims, std::size_t numDims,
                      std::size_t* extended) {
  for (std::size_t k = 0; k < numDims; ++k) extended[k] = k < numImageDims ? imageSize[k] : 1;
}

void fillSubscriptOffsets(const Neighborhood& nhood, std::size_t numDims, std::int64_t* rows) {
  const std::vector<Neighborhood::Offsets> neighbors = nhood.getNeighbors();
  for (const Neighborhood::Offsets& neighbor : neighbors) {
    for (std::size_t k = 0; k < numDims; ++k) rows[k] = k < neighbor.size() ? neighbor[k] : 0;
    rows += numDims;
  }
}

void fillLinearOffsets(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                       const std::size_t* extendedSize, std::int64_t* linear) {
  for (std::size_t i = 0; i < numNeighbors; ++i, rows += numDims) {
    // Unsigned arithmetic wraps where signed arithmetic would overflow.
    std::uint64_t sum = 0;
    std::uint64_t stride = 1;
    for (std::size_t k = 0; k < numDims; ++k) {
      sum += static_cast<std::uint64_t>(rows[k]) * stride;
      stride *= extendedSize[k];
    }
    linear[i] = static_cast<std::int64_t>(sum);
  }
}

std::size_t pixelCount(const std::size_t* extendedSize, std::size_t numDims) {
  std::size_t count = 1;
  for (std::size_t k = 0; k < numDims; ++k) count *= extendedSize[k];
  return count;
}

InteriorRange interiorRange(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                            std::size_t k, std::size_t size) {
  // Farthest reach backward and forward; a neighbor that does not reach
  // backward (forward) limits nothing on that side.
  std::uint64_t backward = 0;
  std::uint64_t forward = 0;
  for (std::size_t i = 0; i < numNeighbors; ++i) {
    const std::int64_t offset = rows[i * numDims + k];
    const std::uint64_t magnitude = offset < 0 ? 0u - static_cast<std::uint64_t>(offset)
                                               : static_cast<std::uint64_t>(offset);
    if (offset < 0 && magnitude > backward) backward = magnitude;
    if (offset > 0 && magnitude > forward) forward = magnitude;
  }
  return InteriorRange{backward, forward < size ? size - forward : 0};
}

}  // namespace traversal
