#include "src/ops/regions/extrema/PeakObjects.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

// Calls visit(pixel, value) for each pixel outside the borders with a
// positive label, value as uint64.
template <class Label, class Visit>
void forEachLabelled(const Label* labels, const PeakGrid& grid, Visit&& visit) {
  std::vector<std::int64_t> coordinates(grid.numDims());
  for (std::size_t row = 0; row < grid.numRows(); ++row) {
    bool safe = false;
    if (!grid.placeRow(row, coordinates.data(), safe)) continue;
    const std::size_t start = row * grid.rowLength();
    for (std::size_t x = grid.firstInside(); x < grid.endInside(); ++x) {
      const Label value = labels[start + x];
      if (value > Label(0)) visit(start + x, static_cast<std::uint64_t>(value));
    }
  }
}

}  // namespace

PeakObjects::PeakObjects(const ConstImageView& labels, const PeakGrid& grid)
    : n_(grid.numDims()), numbers_(labels.numPixels(), 0) {
  dispatchElementType(labels.type(), [&](auto element) {
    using Label = decltype(element);
    if constexpr (std::is_floating_point_v<Label>) {
      throw std::invalid_argument("labelPeakCandidates: the labels must be integers or bool");
    } else {
      const Label* const values = static_cast<const Label*>(labels.data());
      std::uint64_t most = 0;
      forEachLabelled(values, grid, [&](std::size_t, std::uint64_t v) { most = std::max(most, v); });
      // Labels numbered densely take their own values; others their rank
      // among the distinct labels.
      if (most <= std::min<std::uint64_t>(labels.numPixels(),
                                          std::numeric_limits<std::uint32_t>::max())) {
        count_ = static_cast<std::size_t>(most);
        forEachLabelled(values, grid, [&](std::size_t pixel, std::uint64_t v) {
          numbers_[pixel] = static_cast<std::uint32_t>(v);
        });
      } else {
        std::vector<std::uint64_t> distinct;
        forEachLabelled(values, grid,
                        [&](std::size_t, std::uint64_t v) { distinct.push_back(v); });
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (distinct.size() >= std::numeric_limits<std::uint32_t>::max())
          throw std::invalid_argument("labelPeakCandidates: too many labels");
        count_ = distinct.size();
        forEachLabelled(values, grid, [&](std::size_t pixel, std::uint64_t v) {
          numbers_[pixel] = static_cast<std::uint32_t>(
              std::lower_bound(distinct.begin(), distinct.end(), v) - distinct.begin() + 1);
        });
      }
    }
  });
  measureBoxes(grid);
}

void PeakObjects::measureBoxes(const PeakGrid& grid) {
  low_.assign((count_ + 1) * n_, std::numeric_limits<std::int64_t>::max());
  high_.assign((count_ + 1) * n_, -1);
  std::vector<std::int64_t> coordinates(n_);
  const std::size_t length = grid.rowLength();
  for (std::size_t row = 0; row < grid.numRows(); ++row) {
    bool safe = false;
    if (!grid.placeRow(row, coordinates.data(), safe)) continue;
    const std::uint32_t* const line = numbers_.data() + row * length;
    // Run by run: a run of one object widens its box once.
    for (std::size_t x = grid.firstInside(); x < grid.endInside();) {
      const std::uint32_t object = line[x];
      std::size_t end = x + 1;
      while (end < grid.endInside() && line[end] == object) ++end;
      if (object != 0) {
        std::int64_t* const low = &low_[object * n_];
        std::int64_t* const high = &high_[object * n_];
        low[0] = std::min(low[0], static_cast<std::int64_t>(x));
        high[0] = std::max(high[0], static_cast<std::int64_t>(end - 1));
        for (std::size_t d = 1; d < n_; ++d) {
          low[d] = std::min(low[d], coordinates[d]);
          high[d] = std::max(high[d], coordinates[d]);
        }
      }
      x = end;
    }
  }
}

bool PeakObjects::inBox(std::uint32_t object, const std::int64_t* coordinates) const {
  for (std::size_t d = 0; d < n_; ++d)
    if (coordinates[d] < low(object, d) || coordinates[d] > high(object, d)) return false;
  return true;
}

bool PeakObjects::singlePixel(std::uint32_t object) const {
  for (std::size_t d = 0; d < n_; ++d)
    if (low(object, d) != high(object, d)) return false;
  return true;
}

}  // namespace zvneighborhood::ops
