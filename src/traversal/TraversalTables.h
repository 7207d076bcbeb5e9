#ifndef ZVNEIGHBORHOOD_SRC_TRAVERSAL_TRAVERSALTABLES_H
#define ZVNEIGHBORHOOD_SRC_TRAVERSAL_TRAVERSALTABLES_H

// The tables the walker and the processors build once from a neighborhood and
// an image size, whoever owns their storage, and the size rules they check
// first. A traversal works in numDims = max(neighborhood dimensions, image
// dimensions): missing image dimensions have size 1, missing neighbor
// offsets are 0.

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/Neighborhood.h"

namespace traversal {

// The image's pixel count, the product of its numImageDims sizes (1 without
// dimensions). Throws std::length_error when a size or the count exceeds
// zvneighborhood::detail::kMaxImagePixels; a size of 0 makes the count 0
// but does not lift the bound on the other sizes.
std::size_t checkedPixelCount(const std::size_t* imageSize, std::size_t numImageDims);

// a * b into product; false, leaving product alone, when it does not fit in
// 64 bits.
bool multiplyWithoutWrap(std::size_t a, std::size_t b, std::size_t& product);

// extended[k] = imageSize[k] below numImageDims, 1 above.
void fillExtendedSize(const std::size_t* imageSize, std::size_t numImageDims, std::size_t numDims,
                      std::size_t* extended);

// Row i (numDims entries) = neighbor i's offsets, padded with zeros.
void fillSubscriptOffsets(const Neighborhood& nhood, std::size_t numDims, std::int64_t* rows);

// linear[i] = the linear offset of row i over the extended sizes.
void fillLinearOffsets(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                       const std::size_t* extendedSize, std::int64_t* linear);

// The subscripts c in dimension k at which every neighbor passes the bounds
// test of that dimension: begin <= c < end (empty when end <= begin).
struct InteriorRange {
  std::size_t begin;
  std::size_t end;
};
InteriorRange interiorRange(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                            std::size_t k, std::size_t size);

}  // namespace traversal

#endif
