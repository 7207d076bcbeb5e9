#ifndef ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "src/ops/FootprintLayout.h"
#include "src/ops/RowBuffer.h"
#include "src/ops/RowEngine.h"
#include "src/ops/RowKernels.h"

namespace zvneighborhood::ops {

// A flat minimum or maximum over the interior of a row in two passes, for
// footprints whose rows repeat the same dimension-0 shifts (boxes, disks,
// balls): the footprint rows that share a shift set are first reduced
// pixel by pixel into one row, and the shifts are then applied once to
// that row. A 3 x 3 box reads 3 + 3 rows instead of 9, a disk of radius 3
// 7 + 13 instead of 29, a ball of radius 3 37 + 16 instead of 123. Exact,
// since the minimum and maximum do not depend on the order of the terms.
template <class T>
class GroupedExtreme {
 public:
  GroupedExtreme(const FootprintLayout& layout, std::size_t rowLength, ElementType kernelType,
                 Extreme extreme)
      : kernelType_(kernelType),
        extreme_(extreme),
        before_(static_cast<std::ptrdiff_t>(layout.before[0])),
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
      cost += groupShifts_[g].size() + (rowsInGroup[g] > 1 ? rowsInGroup[g] + 1 : 0);
      largestGroup = std::max(largestGroup, rowsInGroup[g]);
    }
    pays_ = cost < layout.neighborRow.size();
    if (!pays_) return;
    groupRows_.resize(groupShifts_.size());
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      groupRows_[g].reserve(rowsInGroup[g]);
      groupValues_.emplace_back(rowsInGroup[g] > 1 ? rowLength + layout.before[0] + layout.after[0] : 0);
    }
    // The reduced rows start before_ pixels before the row, which extended
    // rows reach.
    frameShifts_.assign(largestGroup, -before_);
    terms_.reserve(layout.neighborRow.size());
    termShifts_.reserve(layout.neighborRow.size());
  }

  // Whether the two passes read fewer rows than the footprint has neighbors.
  bool pays() const { return pays_; }

  // out[x] for rows.interiorBegin <= x < rows.interiorEnd (a non-empty range).
  // Uses the per-footprint-row fields of rows only.
  void interior(const NeighborRows<T>& rows, T* out) {
    for (std::vector<const T*>& group : groupRows_) group.clear();
    for (std::size_t r = 0; r < rows.numFootprintRows; ++r)
      if (rows.footprintRowPresent[r]) groupRows_[groupOfRow_[r]].push_back(rows.footprintRows[r]);
    terms_.clear();
    termShifts_.clear();
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      const std::vector<const T*>& members = groupRows_[g];
      if (members.empty()) continue;
      const T* reduced = members[0];
      std::ptrdiff_t frame = 0;
      if (members.size() > 1) {
        // Every pixel the shifts reach from the interior has a value in the
        // members' rows; the reduced row holds pixel p at p + before_.
        const std::ptrdiff_t low =
            static_cast<std::ptrdiff_t>(rows.interiorBegin) + groupShifts_[g].front() + before_;
        const std::ptrdiff_t high =
            static_cast<std::ptrdiff_t>(rows.interiorEnd) + groupShifts_[g].back() + before_;
        extremeOfRows(kernelType_, extreme_, reinterpret_cast<const void* const*>(members.data()),
                      frameShifts_.data(), nullptr, members.size(), groupValues_[g].data(),
                      static_cast<std::size_t>(low), static_cast<std::size_t>(high));
        reduced = groupValues_[g].data();
        frame = before_;
      }
      for (std::ptrdiff_t shift : groupShifts_[g]) {
        terms_.push_back(reduced);
        termShifts_.push_back(shift + frame);
      }
    }
    extremeOfRows(kernelType_, extreme_, reinterpret_cast<const void* const*>(terms_.data()),
                  termShifts_.data(), nullptr, terms_.size(), out, rows.interiorBegin,
                  rows.interiorEnd);
  }

 private:
  ElementType kernelType_;
  Extreme extreme_;
  std::ptrdiff_t before_;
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
