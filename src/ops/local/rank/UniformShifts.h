/*
 * Regroups a footprint's neighbors by row and tests whether the rows share one unbroken run of
 * dimension-0 shifts.
 */
#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_UNIFORMSHIFTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_UNIFORMSHIFTS_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "src/ops/engine/FootprintLayout.h"

namespace zvneighborhood::ops {

// The run of dimension-0 shifts first to last that every footprint row
// holds once each, if there is one.
struct ShiftRange {
  bool uniform = false;
  std::ptrdiff_t first = 0;
  std::ptrdiff_t last = 0;
};

inline ShiftRange uniformShifts(const FootprintLayout& layout) {
  const std::size_t numRows = layout.rowOffsets.size();
  std::vector<std::vector<std::ptrdiff_t>> shifts(numRows);
  for (std::size_t j = 0; j < layout.neighborRow.size(); ++j)
    shifts[layout.neighborRow[j]].push_back(layout.neighborShift[j]);
  ShiftRange range;
  for (std::size_t r = 0; r < numRows; ++r) {
    std::vector<std::ptrdiff_t>& row = shifts[r];
    std::sort(row.begin(), row.end());
    // Shifts -1, 0, 2 span 4 but number 3, so a gap fails the size test. Shifts -1, 1, 1 span 3
    // and number 3, so only the duplicate search rejects them. The empty test comes first because
    // front and back need an element.
    if (row.empty() || row.back() - row.front() + 1 != static_cast<std::ptrdiff_t>(row.size()) ||
        std::adjacent_find(row.begin(), row.end()) != row.end())
      return {};
    // Row 0 sets the range that later rows must match.
    if (r > 0 && (row.front() != range.first || row.back() != range.last)) return {};
    range = {true, row.front(), row.back()};
  }
  return range;
}

}  // namespace zvneighborhood::ops

#endif
