/*
 * Computes the tables a traversal needs from a neighborhood and an image size, writing into
 * storage the caller owns and has made large enough. checkedPixelCount comes first, as it bounds
 * the sizes that the offset and range tables then use. Rows are stored one neighbor after another,
 * numDims entries apiece, and both fillLinearOffsets and interiorRange read that layout.
 */
#include "src/traversal/TraversalTables.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "zvneighborhood/detail/NeighborOffsets.h"

namespace traversal {

std::size_t checkedPixelCount(const std::size_t* imageSize, std::size_t numImageDims) {
  constexpr std::size_t kMax = zvneighborhood::detail::kMaxImagePixels;
  std::size_t count = 1;
  bool sizeBeyond = false;
  bool countBeyond = false;
  bool empty = false;
  for (std::size_t k = 0; k < numImageDims; ++k) {
    const std::size_t size = imageSize[k];
    if (size > kMax) {
      sizeBeyond = true;
    } else if (size == 0) {
      empty = true;
    } else if (!countBeyond) {
      // Dividing the limit avoids a product that could wrap. With count and size both 2^32 the
      // quotient is 2^31 - 1, so the count is beyond; it then stays put, and later sizes are still
      // checked against kMax.
      countBeyond = count > kMax / size;
      count *= countBeyond ? 1 : size;
    }
  }
  // Without pixels the count of the other sizes does not matter, but each
  // size still enters the strides and the subscript tests.
  if (sizeBeyond || (countBeyond && !empty)) {
    throw std::length_error(
        "image too large to traverse: a size or the pixel count exceeds 2^63 - 1");
  }
  return empty ? 0 : count;
}

bool multiplyWithoutWrap(std::size_t a, std::size_t b, std::size_t& product) {
  // The test on b also keeps the division from a zero divisor. For b = 2^63 the quotient is 1, so
  // a = 3 is refused.
  if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) return false;
  product = a * b;
  return true;
}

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
    linear[i] = zvneighborhood::detail::linearOffset(rows, extendedSize, numDims);
  }
}

InteriorRange interiorRange(const std::int64_t* rows, std::size_t numNeighbors, std::size_t numDims,
                            std::size_t k, std::size_t size) {
  // Farthest reach backward and forward; a neighbor that does not reach
  // backward (forward) limits nothing on that side.
  std::uint64_t backward = 0;
  std::uint64_t forward = 0;
  for (std::size_t i = 0; i < numNeighbors; ++i) {
    const std::int64_t offset = rows[i * numDims + k];
    // Negating in unsigned arithmetic gives the lowest 64-bit offset its magnitude 2^63, where a
    // signed negation would overflow.
    const std::uint64_t magnitude = offset < 0 ? 0u - static_cast<std::uint64_t>(offset)
                                               : static_cast<std::uint64_t>(offset);
    if (offset < 0 && magnitude > backward) backward = magnitude;
    if (offset > 0 && magnitude > forward) forward = magnitude;
  }
  // Offsets -2, 0 and 1 with size 5 give 2 to 4, so subscripts 2 and 3 are interior. With size 1
  // the end becomes 0 instead of wrapping, and the range 2 to 0 is empty.
  return InteriorRange{backward, forward < size ? size - forward : 0};
}

}  // namespace traversal
