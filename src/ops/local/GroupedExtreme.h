#ifndef ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_GROUPEDEXTREME_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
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
//
// A group whose shifts are one run (a chord: every row of a disk, a ball or
// an ellipse) long enough to pay is not shifted once per pixel of the chord:
// its reduced row goes through a ladder of running extremes over 2, 4, ...,
// m pixels (m the largest power of two within the chord's length L), each
// rung the extreme of two pixels of the one before, and the chord is then the
// extreme of two windows of m pixels, at its start and at its end, which
// overlap and cover it. log2(m) vector passes and two terms instead of L
// terms, so a disk costs about its height times the logarithm of its width.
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
    const std::size_t rowVectors =
        ((rowLength + layout.before[0] + layout.after[0]) * sizeof(T) + 63) / 64;
    ladderWindow_.assign(groupShifts_.size(), 0);
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      const std::vector<std::ptrdiff_t>& shifts = groupShifts_[g];
      std::size_t rungs = 0;
      std::size_t window = 1;
      while (2 * window <= shifts.size()) {
        window *= 2;
        ++rungs;
      }
      // A rung, one pass over the row, costs about two terms (disks of radius
      // 2 to 15, uint8 and float32, timed with costs of one to three) and a
      // call, which weighs on short rows (balls over 128-pixel rows lost 12%).
      const std::size_t ladderCost = (2 + kCallInVectors / rowVectors) * rungs + 2;
      const bool chord =
          static_cast<std::size_t>(shifts.back() - shifts.front()) + 1 == shifts.size();
      if (chord && ladderCost < shifts.size()) ladderWindow_[g] = window;
      cost += (ladderWindow_[g] != 0 ? ladderCost : shifts.size()) + rowsInGroup[g] + 1;
      largestGroup = std::max(largestGroup, rowsInGroup[g]);
    }
    pays_ = cost < layout.neighborRow.size();
    if (!pays_) return;
    groupRows_.resize(groupShifts_.size());
    const std::size_t extendedLength = rowLength + layout.before[0] + layout.after[0];
    for (std::size_t g = 0; g < groupShifts_.size(); ++g) {
      groupRows_[g].reserve(rowsInGroup[g]);
      groupValues_.emplace_back(extendedLength);
      groupRungs_.emplace_back(ladderWindow_[g] > 1 ? extendedLength : 0);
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
      const std::vector<std::ptrdiff_t>& shifts = groupShifts_[g];
      if (ladderWindow_[g] != 0) {
        const T* const windows = climbLadder(g);
        const std::ptrdiff_t window = static_cast<std::ptrdiff_t>(ladderWindow_[g]);
        terms_.push_back(windows);
        termShifts_.push_back(shifts.front() + before_);
        terms_.push_back(windows);
        termShifts_.push_back(shifts.back() + 1 - window + before_);
        continue;
      }
      for (std::ptrdiff_t shift : shifts) {
        terms_.push_back(reduced);
        termShifts_.push_back(shift + before_);
      }
    }
    extremeOfRows<T>(extreme_, terms_.data(), termShifts_.data(), nullptr, terms_.size(), out, 0,
                     static_cast<std::size_t>(rowLength_));
  }

 private:
  // The extremes over ladderWindow_[g] pixels of group g's reduced row from
  // each pixel on (as far as the row reaches), rung by rung between the
  // reduced row and the group's second buffer.
  const T* climbLadder(std::size_t g) {
    const std::size_t length = groupValues_[g].size();
    T* from = groupValues_[g].data();
    T* to = groupRungs_[g].data();
    for (std::size_t width = 1; width < ladderWindow_[g]; width *= 2) {
      const T* const pair[2] = {from, from};
      const std::ptrdiff_t offsets[2] = {0, static_cast<std::ptrdiff_t>(width)};
      extremeOfRows<T>(extreme_, pair, offsets, nullptr, 2, to, 0, length + 1 - 2 * width);
      std::swap(from, to);
    }
    return from;
  }

  // Pixel p of the reduced row beyond an end: the pixel the mode maps it
  // to, or outside.
  void extend(T* reduced, std::ptrdiff_t p, const NeighborRows<T>& rows, T outside) const {
    const std::ptrdiff_t mapped = (*rows.dim0Map)[p];
    reduced[p + before_] = mapped >= 0 ? reduced[mapped + before_] : outside;
  }

  // What a call of the vector loops costs beyond its 64-byte vectors.
  static constexpr std::size_t kCallInVectors = 8;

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
  // The window of a chord's ladder, 0 for a group shifted pixel by pixel.
  std::vector<std::size_t> ladderWindow_;
  std::vector<RowBuffer<T>> groupRungs_;
  std::vector<std::ptrdiff_t> frameShifts_;
  std::vector<const T*> terms_;
  std::vector<std::ptrdiff_t> termShifts_;
};

}  // namespace zvneighborhood::ops

#endif
