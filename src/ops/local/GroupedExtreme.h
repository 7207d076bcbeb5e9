#ifndef ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/RowEngine.h"
#include "src/ops/local/RowKernels.h"

namespace zvneighborhood::ops {

// A flat minimum or maximum over a whole row in two passes, for footprints
// whose rows repeat the same dimension-0 shifts (boxes, disks, balls): the
// footprint rows that share a shift set are first reduced pixel by pixel
// into one row, which is then extended beyond both ends by the boundary mode
// (the mode along dimension 0 commutes with the reduction across rows), and
// the shifts are applied once to that row. A 3 x 3 box reads 3 + 3 rows
// instead of 9, a disk of radius 3 7 + 13 instead of 29, a ball of radius 3
// 37 + 16 instead of 123, and no pixel takes the one-at-a-time path. Exact,
// since the minimum and maximum do not depend on the order of the terms.
template <class T>
class GroupedExtreme {
 public:
  // neutral is what skip mode puts beyond the border.
  GroupedExtreme(const FootprintLayout& layout, std::size_t rowLength, Extreme extreme, T neutral)
      : extreme_(extreme),
        neutral_(neutral),
        rowLength_(static_cast<std::ptrdiff_t>(rowLength)),
        before_(static_cast<std::ptrdiff_t>(layout.before[0])),
        after_(static_cast<std::ptrdiff_t>(layout.after[0])),
        groupOfRow_(layout.rowOffsets.size()) {
    std::vector<std::vector<std::ptrdiff_t>> shiftsOfRow(layout.rowOffsets.size());
    for (std::size_t j = 0; j < layout.neighborRow.size(); ++j)
      shiftsOfRow[layout.neighborRow[j]].push_back(layout.neighborShift[j]);
    std::map<std::vector<std::ptrdiff_t>, std::size_t> groupNumbers;
    std::vector<std::size_t> rowsInGroup;
    for (std::size_t r = 0; r < shiftsOfRow.size(); ++r) {
      std::vector<std::ptrdiff_t>& shifts = shiftsOfRow[r];
      std::sort(shifts.begin(), shifts.end());
      shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
      const auto inserted = groupNumbers.emplace(shifts, groupShifts_.size());
      if (inserted.second) {
        groupShifts_.push_back(shifts);
        rowsInGroup.push_back(0);
      }
      groupOfRow_[r] = inserted.first->second;
      ++rowsInGroup[groupOfRow_[r]];
    }
    std::size_t cost = 0;
    std::size_t largestGroup = 0;
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      cost += groupShifts_[g].size() + rowsInGroup[g] + 1;
      largestGroup = std::max(largestGroup, rowsInGroup[g]);
    }
    pays_ = cost < layout.neighborRow.size();
    if (!pays_) return;
    groupRows_.resize(groupShifts_.size());
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      groupRows_[g].reserve(rowsInGroup[g]);
      groupValues_.emplace_back(rowLength + layout.before[0] + layout.after[0]);
    }
    // The reduced rows hold pixel p at p + before_.
    frameShifts_.assign(largestGroup, -before_);
    terms_.reserve(layout.neighborRow.size());
    termShifts_.reserve(layout.neighborRow.size());
  }

  // Whether the two passes read fewer rows than the footprint has neighbors.
  bool pays() const { return pays_; }

  // out[x] for rows.interiorBegin <= x < rows.interiorEnd (a non-empty range).
  // out[x] for every pixel of the row; uses the per-footprint-row fields of
  // rows only, and at least one footprint row must have a source.
  void wholeRow(const NeighborRows<T>& rows, T* out) {
    for (std::vector<const T*>& group : groupRows_) group.clear();
    for (std::size_t r = 0; r < rows.numFootprintRows; ++r)
      if (rows.footprintRowPresent[r]) groupRows_[groupOfRow_[r]].push_back(rows.footprintRows[r]);
    const T outside = rows.mode == BoundaryMode::constant ? rows.cval : neutral_;
    terms_.clear();
    termShifts_.clear();
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      const std::vector<const T*>& members = groupRows_[g];
      if (members.empty()) continue;
      T* const reduced = groupValues_[g].data();
      extremeOfRows<T>(extreme_, members.data(), frameShifts_.data(), nullptr, members.size(),
                       reduced, static_cast<std::size_t>(before_),
                       static_cast<std::size_t>(before_ + rowLength_));
      for (std::ptrdiff_t p = -before_; p < 0; ++p) extend(reduced, p, rows, outside);
      for (std::ptrdiff_t p = rowLength_; p < rowLength_ + after_; ++p) extend(reduced, p, rows, outside);
      for (std::ptrdiff_t shift : groupShifts_[g]) {
        terms_.push_back(reduced);
        termShifts_.push_back(shift + before_);
      }
    }
    extremeOfRows<T>(extreme_, terms_.data(), termShifts_.data(), nullptr, terms_.size(), out, 0,
                     static_cast<std::size_t>(rowLength_));
  }

 private:
  // Pixel p of the reduced row beyond an end: the pixel the mode maps it
  // to, or outside.
  void extend(T* reduced, std::ptrdiff_t p, const NeighborRows<T>& rows, T outside) const {
    const std::ptrdiff_t mapped = (*rows.dim0Map)[p];
    reduced[p + before_] = mapped >= 0 ? reduced[mapped + before_] : outside;
  }

  Extreme extreme_;
  T neutral_;
  std::ptrdiff_t rowLength_;
  std::ptrdiff_t before_;
  std::ptrdiff_t after_;
  bool pays_ = false;
  std::vector<std::size_t> groupOfRow_;
  std::vector<std::vector<std::ptrdiff_t>> groupShifts_;
  std::vector<std::vector<const T*>> groupRows_;
  std::vector<RowBuffer<T>> groupValues_;
  std::vector<std::ptrdiff_t> frameShifts_;
  std::vector<const T*> terms_;
  std::vector<std::ptrdiff_t> termShifts_;
};

}  // namespace zvneighborhood::ops

#endif
