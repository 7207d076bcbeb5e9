/*
 * Groups a footprint's neighbors by their offsets beyond dimension 0, numbers the groups by first
 * appearance and records how far the offsets reach to each side.
 */
#include "src/ops/engine/FootprintLayout.h"

#include <algorithm>
#include <map>

#include "src/ops/engine/CheckedArithmetic.h"
#include "src/ops/engine/OffsetReach.h"

namespace zvneighborhood::ops {

FootprintLayout::FootprintLayout(const Footprint& footprint, const std::vector<std::size_t>& sizes,
                                 BoundaryMode mode)
    : numDims(footprint.numDims()), before(numDims, 0), after(numDims, 0) {
  std::map<std::vector<std::int64_t>, std::size_t> rowNumbers;
  Neighborhood::Offsets offsets(numDims);
  for (const Neighborhood::Offsets& given : footprint.offsets()) {
    for (std::size_t k = 0; k < numDims; ++k) {
      offsets[k] = boundedOffset(mode, given[k], sizes[k]);
      // An offset of 0 goes to after with magnitude 0 and raises nothing.
      std::size_t& reach = offsets[k] < 0 ? before[k] : after[k];
      reach = std::max<std::size_t>(reach, magnitude(offsets[k]));
    }
    const std::vector<std::int64_t> rowPart(offsets.begin() + 1, offsets.end());
    // emplace leaves an existing key alone and returns its entry: offsets (-1, 0), (1, 0), (0, 1)
    // get rows 0, 0, 1.
    const auto inserted = rowNumbers.emplace(rowPart, rowOffsets.size());
    if (inserted.second) rowOffsets.push_back(rowPart);
    neighborRow.push_back(inserted.first->second);
    neighborShift.push_back(static_cast<std::ptrdiff_t>(offsets[0]));
  }
}

}  // namespace zvneighborhood::ops
