/*
 * Maps coordinates beyond the border into the image, or to -1, by boundary mode, and tabulates the
 * results for a padded dimension.
 */
#include "src/ops/engine/BoundaryMap.h"

#include "src/ops/engine/CheckedArithmetic.h"

namespace zvneighborhood::ops {
namespace {

const char* const kWhat = "a dimension with the footprint's reach on both sides";

// value modulo period, in [0, period).
std::ptrdiff_t wrapped(std::ptrdiff_t value, std::ptrdiff_t period) {
  // The remainder keeps the sign of value: -1 % 5 is -1, which becomes 4.
  const std::ptrdiff_t rest = value % period;
  return rest < 0 ? rest + period : rest;
}

}  // namespace

std::ptrdiff_t mapCoordinate(BoundaryMode mode, std::ptrdiff_t coordinate, std::ptrdiff_t size) {
  if (coordinate >= 0 && coordinate < size) return coordinate;
  switch (mode) {
    case BoundaryMode::skip:
    case BoundaryMode::constant:
      return -1;
    case BoundaryMode::nearest:
      return coordinate < 0 ? 0 : size - 1;
    case BoundaryMode::wrap:
      return wrapped(coordinate, size);
    case BoundaryMode::reflect: {
      // The edge pixel repeats: with size 4 and period 8, -1 wraps to 7 and gives 0, and 4 gives
      // 3.
      const std::ptrdiff_t c = wrapped(coordinate, 2 * size);
      return c < size ? c : 2 * size - 1 - c;
    }
    case BoundaryMode::mirror: {
      // The period below would be 0 here, a division by zero.
      if (size == 1) return 0;
      // The edge pixel does not repeat: with size 4 and period 6, -1 wraps to 5 and gives 1, and 4
      // gives 2.
      const std::ptrdiff_t c = wrapped(coordinate, 2 * size - 2);
      return c < size ? c : 2 * size - 2 - c;
    }
  }
  return -1;
}

CoordinateMap::CoordinateMap(BoundaryMode mode, std::size_t size, std::size_t before,
                             std::size_t after)
    : before_(static_cast<std::ptrdiff_t>(before)),
      table_(checkedSum(checkedSum(size, before, kWhat), after, kWhat)) {
  for (std::size_t i = 0; i < table_.size(); ++i)
    table_[i] = mapCoordinate(mode, static_cast<std::ptrdiff_t>(i) - before_,
                              static_cast<std::ptrdiff_t>(size));
}

}  // namespace zvneighborhood::ops
