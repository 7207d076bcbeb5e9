/*
 * Turns a label image into object numbers with bounding boxes, looking only at pixels outside the
 * borders. A first pass over the runs of positive labels tries to use the label values as the
 * numbers; if one is too large, the work is redone with ranks among the distinct labels. Both ways
 * feed add, which writes the numbers when they are owned and grows the boxes. Objects of a single
 * pixel are flagged last, once the boxes are complete.
 */
#include "src/ops/regions/extrema/PeakObjects.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

// Calls visit(firstPixel, endPixel, value, coordinates) for each run of one
// positive label along a row outside the borders, value as uint64 and
// coordinates those of the run's row, until visit returns false; returns
// whether it never did.
template <class Label, class Visit>
bool forEachRun(const Label* labels, const PeakGrid& grid, Visit&& visit) {
  std::vector<std::int64_t> coordinates(grid.numDims());
  for (std::size_t row = 0; row < grid.numRows(); ++row) {
    bool safe = false;
    if (!grid.placeRow(row, coordinates.data(), safe)) continue;
    const Label* const line = labels + row * grid.rowLength();
    // A run is cut at the borders, so a label reaching into them is seen only from firstInside to
    // endInside - 1. In 0 0 7 7 3 the visits are 7 over two pixels and 3 over one.
    for (std::size_t x = grid.firstInside(); x < grid.endInside();) {
      const Label value = line[x];
      std::size_t end = x + 1;
      while (end < grid.endInside() && line[end] == value) ++end;
      if (value > Label(0)) {
        // placeRow leaves dimension 0 at 0; add needs the run's start there.
        coordinates[0] = static_cast<std::int64_t>(x);
        if (!visit(row * grid.rowLength() + x, row * grid.rowLength() + end,
                   static_cast<std::uint64_t>(value), coordinates.data()))
          return false;
      }
      x = end;
    }
  }
  return true;
}

}  // namespace

PeakObjects::PeakObjects(const ConstImageView& labels, const PeakGrid& grid)
    : n_(grid.numDims()) {
  dispatchElementType(labels.type(), [&](auto element) {
    using Label = decltype(element);
    if constexpr (std::is_floating_point_v<Label>) {
      throw std::invalid_argument("labelPeakCandidates: the labels must be integers or bool");
    } else {
      const Label* const values = static_cast<const Label*>(labels.data());
      // Labels numbered densely take their own values, in one pass; others
      // their rank among the distinct labels. Dense 32-bit labels are their
      // own numbers (negative ones, read unsigned, lie past the count; the
      // borders' are read by nobody, since the searches stay inside): no
      // copy.
      const bool borrowed = sizeof(Label) == 4;
      // The bound keeps the box tables, which are indexed by number, in proportion to the image:
      // with 100 pixels, label 100 keeps its value and label 101 forces ranking.
      const std::uint64_t dense = std::min<std::uint64_t>(
          labels.numPixels(), borrowed ? std::numeric_limits<std::int32_t>::max()
                                       : std::numeric_limits<std::uint32_t>::max() - 1);
      // Borrowed numbers point into the label image, which must then outlive this object.
      if (borrowed)
        numbers_ = static_cast<const std::uint32_t*>(labels.data());
      else
        numbers_ = (owned_.assign(labels.numPixels(), 0), owned_.data());
      // ranked becomes true when a run's value exceeds dense and stops the pass early, leaving the
      // boxes added so far behind.
      const bool ranked = !forEachRun(values, grid, [&](std::size_t first, std::size_t end,
                                                        std::uint64_t value,
                                                        const std::int64_t* coordinates) {
        if (value > dense) return false;
        add(first, end, static_cast<std::uint32_t>(value), coordinates);
        return true;
      });
      // Leaves only the lambda; the single-pixel flags below are still computed.
      if (!ranked) return;
      // Ranks differ from the labels, so even 32-bit labels now need an own array. Filling it
      // again clears numbers the first pass wrote.
      numbers_ = (owned_.assign(labels.numPixels(), 0), owned_.data());
      std::vector<std::uint64_t> distinct;
      forEachRun(values, grid, [&](std::size_t, std::size_t, std::uint64_t value,
                                   const std::int64_t*) {
        distinct.push_back(value);
        return true;
      });
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      if (distinct.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("labelPeakCandidates: too many labels");
      // Boxes from the abandoned pass belong to label values and would wrongly widen those of the
      // ranks.
      low_.clear();
      high_.clear();
      count_ = 0;
      forEachRun(values, grid, [&](std::size_t first, std::size_t end, std::uint64_t value,
                                   const std::int64_t* coordinates) {
        // Ranks start at 1 because 0 means no object: labels 2 and 5000 become 1 and 2.
        const auto rank = std::lower_bound(distinct.begin(), distinct.end(), value) -
                          distinct.begin() + 1;
        add(first, end, static_cast<std::uint32_t>(rank), coordinates);
        return true;
      });
    }
  });
  // Equal ends along every dimension mean exactly one pixel. A number that no pixel carries, such
  // as 2 when the labels are 1 and 3, keeps its empty box and is not flagged.
  single_.assign(count_ + 1, 0);
  for (std::size_t object = 1; object <= count_; ++object) {
    bool single = true;
    for (std::size_t d = 0; d < n_; ++d)
      single = single && low(static_cast<std::uint32_t>(object), d) ==
                             high(static_cast<std::uint32_t>(object), d);
    single_[object] = single;
  }
}

void PeakObjects::add(std::size_t first, std::size_t end, std::uint32_t object,
                      const std::int64_t* coordinates) {
  // owned_ is empty while the numbers are borrowed; then only the box changes.
  if (!owned_.empty())
    std::fill(owned_.begin() + static_cast<std::ptrdiff_t>(first),
              owned_.begin() + static_cast<std::ptrdiff_t>(end), object);
  if (object > count_) {
    count_ = object;
    // New boxes start empty, low above high, so the first run sets both ends. Numbers skipped on
    // the way get such a box too.
    low_.resize((count_ + 1) * n_, std::numeric_limits<std::int64_t>::max());
    high_.resize((count_ + 1) * n_, -1);
  }
  // Taken after the resize, which may move the tables.
  std::int64_t* const low = &low_[object * n_];
  std::int64_t* const high = &high_[object * n_];
  low[0] = std::min(low[0], coordinates[0]);
  // The end is inclusive: a run of 3 pixels from 4 reaches 6.
  high[0] = std::max(high[0], coordinates[0] + static_cast<std::int64_t>(end - first) - 1);
  for (std::size_t d = 1; d < n_; ++d) {
    low[d] = std::min(low[d], coordinates[d]);
    high[d] = std::max(high[d], coordinates[d]);
  }
}

// object must not exceed count(), since the tables end there. An empty box contains nothing.
bool PeakObjects::inBox(std::uint32_t object, const std::int64_t* coordinates) const {
  for (std::size_t d = 0; d < n_; ++d)
    if (coordinates[d] < low(object, d) || coordinates[d] > high(object, d)) return false;
  return true;
}

}  // namespace zvneighborhood::ops
