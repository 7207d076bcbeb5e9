/*
 * Computes an image's pixel count and the bytes its elements span, throwing where a plain product
 * or sum would wrap.
 */
#include "src/ops/engine/ViewExtent.h"

#include <stdexcept>
#include <string>

#include "src/ops/engine/CheckedArithmetic.h"

namespace zvneighborhood::ops {

std::size_t checkedPixelCount(const std::vector<std::size_t>& sizes) {
  std::size_t count = 1;
  bool countFits = true;
  bool empty = false;
  for (std::size_t size : sizes) {
    if (size > kMaxExtent)
      throw std::length_error("image: size " + std::to_string(size) + " exceeds 2^63 - 1");
    // An overflow is only noted here, since a later size 0 still makes the count 0.
    empty = empty || size == 0;
    countFits = countFits && multiplyWithinExtent(count, size, count);
  }
  if (empty) return 0;
  if (!countFits) throw std::length_error("image: the pixel count exceeds 2^63 - 1");
  return count;
}

// Each size must be at least 1, as sizes[k] - 1 would wrap at 0. Sizes {4, 3}, strides {1, -4} and
// 2-byte elements reach 6 bytes up and 16 down, giving {-16, 8}.
ByteSpan checkedByteSpan(const std::vector<std::size_t>& sizes,
                         const std::vector<std::ptrdiff_t>& strides, std::size_t elementSize) {
  const char* const what = "image: the bytes the view spans";
  std::size_t below = 0;
  std::size_t above = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const std::size_t reach =
        checkedProduct(checkedProduct(sizes[k] - 1, magnitude(strides[k]), what), elementSize, what);
    std::size_t& side = strides[k] < 0 ? below : above;
    side = checkedSum(side, reach, what);
  }
  const std::size_t end = checkedSum(above, elementSize, what);
  // Called only for its throw: each side may fit while their total does not.
  checkedSum(below, end, what);
  return ByteSpan{-static_cast<std::ptrdiff_t>(below), static_cast<std::ptrdiff_t>(end)};
}

}  // namespace zvneighborhood::ops
