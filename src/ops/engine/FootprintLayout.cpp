#include "src/ops/engine/FootprintLayout.h"

#include <algorithm>
#include <map>

namespace zvneighborhood::ops {

FootprintLayout::FootprintLayout(const Footprint& footprint)
    : numDims(footprint.numDims()), before(numDims, 0), after(numDims, 0) {
  std::map<std::vector<std::int64_t>, std::size_t> rowNumbers;
  for (const Neighborhood::Offsets& offsets : footprint.offsets()) {
    for (std::size_t k = 0; k < numDims; ++k) {
      if (offsets[k] < 0)
        before[k] = std::max(before[k], static_cast<std::size_t>(-offsets[k]));
      else
        after[k] = std::max(after[k], static_cast<std::size_t>(offsets[k]));
    }
    const std::vector<std::int64_t> rowPart(offsets.begin() + 1, offsets.end());
    const auto inserted = rowNumbers.emplace(rowPart, rowOffsets.size());
    if (inserted.second) rowOffsets.push_back(rowPart);
    neighborRow.push_back(inserted.first->second);
    neighborShift.push_back(static_cast<std::ptrdiff_t>(offsets[0]));
  }
}

}  // namespace zvneighborhood::ops
