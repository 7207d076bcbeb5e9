#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_CHECKEDARITHMETIC_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_CHECKEDARITHMETIC_H

// The one place where sizes, strides, byte extents and offsets that come
// from the caller are multiplied and added: every result is held to
// kMaxExtent (2^63 - 1, as the core bounds an image's sizes and pixel
// count), so that it also fits a signed 64-bit offset. The views check
// their sizes, pixel count and byte span with these once; arithmetic
// within a checked view (a subscript below its size times its stride,
// summed over dimensions) then stays within the span and needs no check.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace zvneighborhood::ops {

constexpr std::size_t kMaxExtent = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

// a * b into product; false, leaving product alone, above kMaxExtent.
inline bool multiplyWithinExtent(std::size_t a, std::size_t b, std::size_t& product) {
  if (a != 0 && b > kMaxExtent / a) return false;
  product = a * b;
  return true;
}

// a + b into sum; false, leaving sum alone, above kMaxExtent.
inline bool addWithinExtent(std::size_t a, std::size_t b, std::size_t& sum) {
  if (a > kMaxExtent || b > kMaxExtent - a) return false;
  sum = a + b;
  return true;
}

// The same, throwing std::length_error that names what was counted.
inline std::size_t checkedProduct(std::size_t a, std::size_t b, const char* what) {
  std::size_t product = 0;
  if (!multiplyWithinExtent(a, b, product))
    throw std::length_error(std::string(what) + " exceeds 2^63 - 1");
  return product;
}

inline std::size_t checkedSum(std::size_t a, std::size_t b, const char* what) {
  std::size_t sum = 0;
  if (!addWithinExtent(a, b, sum)) throw std::length_error(std::string(what) + " exceeds 2^63 - 1");
  return sum;
}

// |offset|, exact for every offset (2^63 for INT64_MIN).
inline std::uint64_t magnitude(std::int64_t offset) {
  return offset < 0 ? 0u - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
}

}  // namespace zvneighborhood::ops

#endif
