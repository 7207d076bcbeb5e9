#include "src/ops/regions/labelling/RunNeighborhood.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "src/ops/engine/CheckedArithmetic.h"
#include "src/ops/engine/OffsetReach.h"

namespace zvneighborhood::ops {

bool isSymmetric(std::vector<Neighborhood::Offsets> offsets) {
  std::sort(offsets.begin(), offsets.end());
  for (const Neighborhood::Offsets& offset : offsets) {
    Neighborhood::Offsets mirrored = offset;
    for (std::int64_t& component : mirrored) component = -component;
    if (!std::binary_search(offsets.begin(), offsets.end(), mirrored)) return false;
  }
  return true;
}

namespace {

// Sorted, distinct offsets into maximal intervals of consecutive values.
std::vector<OffsetInterval> intervalsOf(std::vector<std::int64_t> offsets) {
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  std::vector<OffsetInterval> intervals;
  for (std::int64_t offset : offsets) {
    if (!intervals.empty() && intervals.back().last + 1 == offset)
      intervals.back().last = offset;
    else
      intervals.push_back({offset, offset});
  }
  return intervals;
}

}  // namespace

void checkSymmetric(const char* operation, const Footprint& footprint) {
  if (!isSymmetric(footprint.offsets()))
    throw std::invalid_argument(std::string(operation) +
                                ": the neighborhood must be symmetric (with each offset d, -d "
                                "must be an offset too)");
}

RunNeighborhood::RunNeighborhood(const char* operation, const Footprint& footprint,
                                 const std::vector<std::size_t>& sizes)
    : runsAreConnected(false), maxRowsBack(0) {
  checkSymmetric(operation, footprint);
  const std::vector<Neighborhood::Offsets>& offsets = footprint.offsets();
  const std::size_t numDims = sizes.size();
  for (const Neighborhood::Offsets& offset : offsets)
    if (magnitude(offset[0]) == 1 &&
        std::all_of(offset.begin() + 1, offset.end(), [](std::int64_t c) { return c == 0; }))
      runsAreConnected = true;

  Neighborhood selection = footprint.neighborhood();
  std::map<std::vector<std::int64_t>, std::vector<std::int64_t>> byRow;
  for (std::size_t n : selection.findTrailingNeighbors()) {
    const Neighborhood::Offsets& offset = offsets[n];
    // An offset reaching as far as a whole size never leads inside the
    // image: leaving it out also keeps the arithmetic below far from overflow.
    if (!reachesInside(offset, sizes)) continue;
    const std::vector<std::int64_t> rowOffsets(offset.begin() + 1, offset.end());
    const bool sameRow =
        std::all_of(rowOffsets.begin(), rowOffsets.end(), [](std::int64_t c) { return c == 0; });
    // Within a connected run the previous pixel says nothing new: two runs
    // of a row are never next to each other unless their values differ.
    if (sameRow && runsAreConnected && offset[0] == -1) continue;
    byRow[rowOffsets].push_back(offset[0]);
  }
  for (auto& [rowOffsets, dim0Offsets] : byRow) {
    std::int64_t delta = 0;
    std::int64_t stride = 1;
    for (std::size_t k = 1; k < numDims; ++k) {
      delta += rowOffsets[k - 1] * stride;
      stride *= static_cast<std::int64_t>(sizes[k]);
    }
    rows.push_back({rowOffsets, delta, intervalsOf(dim0Offsets)});
    maxRowsBack = std::max(maxRowsBack, static_cast<std::size_t>(-delta));
  }
}

}  // namespace zvneighborhood::ops
