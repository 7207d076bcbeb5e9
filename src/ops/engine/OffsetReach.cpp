#include "src/ops/engine/OffsetReach.h"

#include "src/ops/engine/CheckedArithmetic.h"

namespace zvneighborhood::ops {
namespace {

// The period of the mapped coordinate in the reach, or 0 where it
// saturates instead.
std::uint64_t periodOf(BoundaryMode mode, std::uint64_t size) {
  switch (mode) {
    case BoundaryMode::wrap:
      return size;
    case BoundaryMode::reflect:
      return 2 * size;
    case BoundaryMode::mirror:
      return size == 1 ? 1 : 2 * size - 2;
    case BoundaryMode::skip:
    case BoundaryMode::constant:
    case BoundaryMode::nearest:
      break;
  }
  return 0;
}

}  // namespace

std::int64_t boundedOffset(BoundaryMode mode, std::int64_t offset, std::size_t size) {
  // Sizes are at most 2^63 - 1 (the views' bound), so the bound fits.
  const std::uint64_t bound = 2 * static_cast<std::uint64_t>(size);
  const std::uint64_t reach = magnitude(offset);
  if (reach <= bound) return offset;
  const std::uint64_t period = periodOf(mode, size);
  // The reach in (bound - period, bound] that is congruent to reach; a
  // saturated one stays as far outside as the bound.
  const std::uint64_t bounded =
      period == 0 ? bound : bound - (period - 1 - (reach - bound - 1) % period);
  // bounded < reach <= 2^63, so it fits either sign.
  return offset < 0 ? -static_cast<std::int64_t>(bounded) : static_cast<std::int64_t>(bounded);
}

bool reachesInside(const Neighborhood::Offsets& offset, const std::vector<std::size_t>& sizes) {
  for (std::size_t k = 0; k < sizes.size(); ++k)
    if (magnitude(offset[k]) >= sizes[k]) return false;
  return true;
}

std::vector<Neighborhood::Offsets> offsetsReachingInside(
    const std::vector<Neighborhood::Offsets>& offsets, const std::vector<std::size_t>& sizes) {
  std::vector<Neighborhood::Offsets> reaching;
  for (const Neighborhood::Offsets& offset : offsets)
    if (reachesInside(offset, sizes)) reaching.push_back(offset);
  return reaching;
}

}  // namespace zvneighborhood::ops
