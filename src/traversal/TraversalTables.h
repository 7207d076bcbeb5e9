#ifndef ZVNEIGHBORHOOD_SRC_TRAVERSAL_TRAVERSALTABLES_H
#define ZVNEIGHBORHOOD_SRC_TRAVERSAL_TRAVERSALTABLES_H

// The tables the walker and the processors build once from a neighborhood and
// an image size, whoever owns their storage. A traversal works in numDims =
// max(neighborhood dimensions, image dimensions): missing image dimensions
// have size 1, missing neighbor offsets are 0.

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/Neighborhood.h"

namespace traversal {

// extended[k] = imageSize[k] below numImageDims, 1 above.
void fillExtendedSize(const std::size_t* imageSize, std::size_t numImageDims, std::size_t numDims,
                      std::size_t* extended);

// Row i (numDims entries) = neighbor i's offsets, padded with zeros.
void fillSubscriptOffsets(const Neighborhood& nhood, std::size_t numDims, std::int64_t* rows);

// linear[i] = sum over k of rows[i][k] * stride k over the extended sizes,
// modulo 2^64.
void fillLinearOffsets(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                       const std::size_t* extendedSize, std::int64_t* linear);

// Product of the extended sizes; 1 without dimensions.
std::size_t pixelCount(const std::size_t* extendedSize, std::size_t numDims);

// The subscripts c in dimension k at which every neighbor passes the bounds
// test of that dimension: begin <= c < end (empty when end <= begin).
struct InteriorRange {
  std::size_t begin;
  std::size_t end;
};
InteriorRange interiorRange(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                            std::size_t k, std::size_t size);

// True when center + offsets lies inside the image in every dimension, that
// is when each signed sum s satisfies 0 <= s < size. One unsigned comparison
// per dimension does both tests, sizes being below 2^63; the test stops at
// the first dimension that fails.
inline bool isInbounds(const std::size_t* center, const std::int64_t* offsets,
                       const std::size_t* size, std::size_t numDims) {
  for (std::size_t k = 0; k < numDims; ++k) {
    if (center[k] + static_cast<std::size_t>(offsets[k]) >= size[k]) return false;
  }
  return true;
}

}  // namespace traversal

#endif
