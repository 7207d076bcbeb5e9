#ifndef ZVNEIGHBORHOOD_TESTS_OPS_RANDOMCASES_H
#define ZVNEIGHBORHOOD_TESTS_OPS_RANDOMCASES_H

// What the random differential tests draw from: every boundary mode, every
// element type, and a uniform choice below n.
#include <cstddef>
#include <random>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ElementType.h"

namespace zvneighborhood::ops {

using Random = std::mt19937_64;

inline std::size_t below(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

inline constexpr BoundaryMode kModes[] = {BoundaryMode::skip,    BoundaryMode::constant,
                                          BoundaryMode::reflect, BoundaryMode::nearest,
                                          BoundaryMode::mirror,  BoundaryMode::wrap};
// bool first, then the numeric types.
inline constexpr ElementType kTypes[] = {
    ElementType::boolean, ElementType::int8,   ElementType::uint8,   ElementType::int16,
    ElementType::uint16,  ElementType::int32,  ElementType::uint32,  ElementType::int64,
    ElementType::uint64,  ElementType::float32, ElementType::float64};

}  // namespace zvneighborhood::ops

#endif
