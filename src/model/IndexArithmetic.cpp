/*
 * Converts between linear indices and per-dimension subscripts or offsets. Strides come from the
 * caller, and the conversions are column-major when these are running products of the sizes.
 * sub_to_relative_ind takes no strides and derives its own scale from the offsets.
 */
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

template <class Subscript>
void linearIndexToSubscripts(std::size_t index, std::size_t numDims, const std::size_t* strides,
                             Subscript* subscripts) {
  std::size_t rem = index;
  // The highest dimension goes first because its stride is the largest, leaving a remainder that
  // indexes the lower dimensions. With strides 1, 3, 9, index 14 gives 14 / 9 = 1, then 5 / 3 = 1,
  // then 2, so the subscripts are (2, 1, 1). A stride of zero would divide by zero.
  for (std::size_t k = numDims; k-- > 0;) {
    subscripts[k] = static_cast<Subscript>(rem / strides[k]);
    rem %= strides[k];
  }
}

}  // namespace

void NeighborhoodUtilityMethods::ind_to_sub(const std::size_t& index, const std::size_t& numDims,
                                            const std::size_t* strides, std::size_t* subscripts) {
  linearIndexToSubscripts(index, numDims, strides, subscripts);
}

void NeighborhoodUtilityMethods::ind_to_sub(const std::size_t& index, const std::size_t& numDims,
                                            const std::size_t* strides, std::int64_t* subscripts) {
  linearIndexToSubscripts(index, numDims, strides, subscripts);
}

std::size_t NeighborhoodUtilityMethods::sub_to_ind(const std::size_t* subscripts,
                                                   const std::size_t* strides,
                                                   const std::size_t& numDims) {
  std::size_t index = 0;
  for (std::size_t k = 0; k < numDims; ++k) index += subscripts[k] * strides[k];
  return index;
}

std::int64_t NeighborhoodUtilityMethods::sub_to_ind_signed(const std::int64_t* offsets,
                                                           const std::size_t* strides,
                                                           const std::size_t& numDims) {
  // Unsigned arithmetic wraps modulo 2^64 where signed arithmetic would be
  // undefined on overflow.
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < numDims; ++k) {
    sum += static_cast<std::uint64_t>(offsets[k]) * strides[k];
  }
  return static_cast<std::int64_t>(sum);
}

std::int64_t NeighborhoodUtilityMethods::sub_to_relative_ind(const std::int64_t* offsets,
                                                             const std::size_t& numDims) {
  if (numDims == 0) return 0;
  std::uint64_t m = 0;
  for (std::size_t k = 0; k < numDims; ++k) {
    // Unsigned negation gives the most negative offset its magnitude 2^63, which int64 cannot
    // hold.
    const std::uint64_t magnitude = offsets[k] < 0 ? 0u - static_cast<std::uint64_t>(offsets[k])
                                                   : static_cast<std::uint64_t>(offsets[k]);
    if (magnitude > m) m = magnitude;
  }
  // With offsets in -m..m, base 2m + 1 lets the highest nonzero offset outweigh all lower ones, so
  // it sets the sign unless the sum wraps. Offsets (-1, 2) give m = 2, base 5 and -1 + 2 * 5 = 9.
  const std::uint64_t base = 2 * m + 1;
  std::uint64_t power = 1;
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < numDims; ++k) {
    sum += static_cast<std::uint64_t>(offsets[k]) * power;
    power *= base;
  }
  return static_cast<std::int64_t>(sum);
}

bool NeighborhoodUtilityMethods::is_neighborhood_center(std::int64_t* offsets, std::size_t numDims) {
  for (std::size_t k = 0; k < numDims; ++k) {
    if (offsets[k] != 0) return false;
  }
  // Also reached with no dimensions, so an empty vector counts as the centre.
  return true;
}
