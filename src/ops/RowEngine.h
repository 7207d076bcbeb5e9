#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWENGINE_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWENGINE_H

// How every local operation meets the image border, without a padded copy.
//
// The output is produced one row along dimension 0 at a time. For an output
// row, each footprint row (the neighbors sharing their offsets in dimensions
// 1 and up, FootprintLayout) needs one source row: its coordinates in those
// dimensions go through per-dimension coordinate maps (CoordinateMap, built
// once per call), which give an image row, "constant" (the row is all cval)
// or "absent" (skip mode: its neighbors are left out for this output row).
// The operation then sees, for every neighbor still listed, a contiguous
// source row and the neighbor's dimension-0 shift:
//   - over the interior of the row, where every x + shift lies inside the
//     row, a vector kernel reads rows[i][x + shift] with no test at all;
//   - the few pixels at both ends (as many as the footprint reaches) go
//     through the dimension-0 map, one pixel at a time (forEachBorderTerm).
// Source rows are read in place when the image's dimension 0 is contiguous
// and the operation works in the element type; otherwise (strided rows, or
// sums that work in double) each needed row is converted once into a small
// cache of rows, reused by the next output rows. A constant row points into
// one row of cval, long enough for every shift. Memory per thread: that row,
// the cache (one row per footprint row) and per-neighbor lists.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "src/ops/BoundaryMap.h"
#include "src/ops/FootprintLayout.h"
#include "src/ops/RowBuffer.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// The per-call tables shared by every thread.
struct RowGeometry {
  RowGeometry(const ConstImageView& input, const FootprintLayout& layout, BoundaryMode mode);

  std::size_t numDims;
  std::size_t rowLength;  // size of dimension 0
  std::size_t numRows;    // product of the other sizes
  std::vector<std::size_t> sizes;
  std::vector<CoordinateMap> maps;  // one per dimension
  BoundaryMode mode;
};

// The sources of one output row, for the neighbors that have one.
template <class Work>
struct NeighborRows {
  std::size_t count = 0;
  const Work* const* rows = nullptr;
  const std::ptrdiff_t* shifts = nullptr;
  const std::size_t* neighbors = nullptr;  // footprint numbers, ascending
  const bool* constantRows = nullptr;
  // Pixels x with interiorBegin <= x < interiorEnd read rows[i][x + shifts[i]].
  std::size_t interiorBegin = 0;
  std::size_t interiorEnd = 0;
  const CoordinateMap* dim0Map = nullptr;
  BoundaryMode mode = BoundaryMode::skip;
  Work cval = Work();

  // visit(i, value) for each listed neighbor i that has a value at pixel x
  // of the row, in order: any pixel, the border ones included.
  template <class Visit>
  void forEachBorderTerm(std::size_t x, Visit&& visit) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (constantRows[i]) {
        visit(i, cval);
        continue;
      }
      const std::ptrdiff_t source = (*dim0Map)[static_cast<std::ptrdiff_t>(x) + shifts[i]];
      if (source >= 0)
        visit(i, rows[i][source]);
      else if (mode == BoundaryMode::constant)
        visit(i, cval);
    }
  }
};

// One thread's walk over output rows. Input is the element type, Work the
// type the operation combines (Input itself, or double).
template <class Input, class Work>
class RowEngine {
 public:
  RowEngine(const ConstImageView& input, const FootprintLayout& layout,
            const RowGeometry& geometry, Work cval)
      : input_(input),
        layout_(layout),
        geometry_(geometry),
        numFootprintRows_(layout.rowOffsets.size()),
        readInPlace_(std::is_same_v<Input, Work> && input.strides()[0] == 1),
        constantRow_(geometry.rowLength + layout.before[0] + layout.after[0], cval),
        rowStatus_(numFootprintRows_),
        rowSourceOffset_(numFootprintRows_),
        rowPointer_(numFootprintRows_),
        listedRows_(layout.neighborRow.size()),
        listedShifts_(layout.neighborRow.size()),
        listedNeighbors_(layout.neighborRow.size()),
        listedConstant_(layout.neighborRow.size()),
        coords_(geometry.numDims, 0) {
    if (!readInPlace_) {
      cache_ = RowBuffer<Work>(numFootprintRows_ * geometry.rowLength);
      cacheKeys_.assign(numFootprintRows_, 0);
      cacheFilled_.assign(numFootprintRows_, false);
      cacheUsed_.assign(numFootprintRows_, false);
    }
    rows_.rows = listedRows_.data();
    rows_.shifts = listedShifts_.data();
    rows_.neighbors = listedNeighbors_.data();
    rows_.constantRows = listedConstant_.data();
    rows_.interiorBegin = layout.before[0];
    const std::size_t tail = layout.after[0];
    rows_.interiorEnd = geometry.rowLength > tail ? geometry.rowLength - tail : 0;
    if (rows_.interiorEnd < rows_.interiorBegin) rows_.interiorEnd = rows_.interiorBegin;
    rows_.dim0Map = &geometry.maps[0];
    rows_.mode = geometry.mode;
    rows_.cval = cval;
  }

  // process(rows, coords) for output rows firstRow to endRow - 1 (numbered
  // in column-major order over dimensions 1 and up); coords holds the row's
  // subscripts, entry 0 unused.
  template <class Process>
  void run(std::size_t firstRow, std::size_t endRow, Process&& process) {
    std::size_t rest = firstRow;
    for (std::size_t k = 1; k < geometry_.numDims; ++k) {
      coords_[k] = rest % geometry_.sizes[k];
      rest /= geometry_.sizes[k];
    }
    for (std::size_t row = firstRow; row < endRow; ++row) {
      locateSources();
      listNeighbors();
      process(static_cast<const NeighborRows<Work>&>(rows_),
              static_cast<const std::vector<std::size_t>&>(coords_));
      for (std::size_t k = 1; k < geometry_.numDims; ++k) {
        if (++coords_[k] < geometry_.sizes[k]) break;
        coords_[k] = 0;
      }
    }
  }

 private:
  enum class Status : unsigned char { image, constant, absent };

  void locateSources() {
    for (std::size_t r = 0; r < numFootprintRows_; ++r) {
      Status status = Status::image;
      std::ptrdiff_t offset = 0;
      for (std::size_t k = 1; k < geometry_.numDims; ++k) {
        const std::ptrdiff_t source =
            geometry_.maps[k][static_cast<std::ptrdiff_t>(coords_[k]) +
                              static_cast<std::ptrdiff_t>(layout_.rowOffsets[r][k - 1])];
        if (source < 0) {
          status = geometry_.mode == BoundaryMode::constant ? Status::constant : Status::absent;
          break;
        }
        offset += source * input_.strides()[k];
      }
      rowStatus_[r] = status;
      rowSourceOffset_[r] = offset;
      if (status == Status::constant) rowPointer_[r] = constantRow_.data() + layout_.before[0];
    }
    if (readInPlace_) {
      const Input* const base = static_cast<const Input*>(input_.data());
      for (std::size_t r = 0; r < numFootprintRows_; ++r)
        if (rowStatus_[r] == Status::image)
          rowPointer_[r] = reinterpret_cast<const Work*>(base + rowSourceOffset_[r]);
      return;
    }
    fillFromCache();
  }

  // Keeps the cached rows this output row needs and converts the others
  // into slots no listed row uses.
  void fillFromCache() {
    cacheUsed_.assign(numFootprintRows_, false);
    for (std::size_t r = 0; r < numFootprintRows_; ++r) {
      if (rowStatus_[r] != Status::image) continue;
      rowPointer_[r] = nullptr;
      for (std::size_t slot = 0; slot < numFootprintRows_; ++slot) {
        if (cacheFilled_[slot] && cacheKeys_[slot] == rowSourceOffset_[r]) {
          cacheUsed_[slot] = true;
          rowPointer_[r] = cache_.data() + slot * geometry_.rowLength;
          break;
        }
      }
    }
    std::size_t freeSlot = 0;
    for (std::size_t r = 0; r < numFootprintRows_; ++r) {
      if (rowStatus_[r] != Status::image || rowPointer_[r] != nullptr) continue;
      while (cacheUsed_[freeSlot]) ++freeSlot;
      Work* const slotRow = cache_.data() + freeSlot * geometry_.rowLength;
      convertRow(rowSourceOffset_[r], slotRow);
      cacheKeys_[freeSlot] = rowSourceOffset_[r];
      cacheFilled_[freeSlot] = true;
      cacheUsed_[freeSlot] = true;
      // Another footprint row may need the same source row.
      for (std::size_t other = r; other < numFootprintRows_; ++other)
        if (rowStatus_[other] == Status::image && rowPointer_[other] == nullptr &&
            rowSourceOffset_[other] == rowSourceOffset_[r])
          rowPointer_[other] = slotRow;
    }
  }

  void convertRow(std::ptrdiff_t offset, Work* destination) const {
    const Input* const source = static_cast<const Input*>(input_.data()) + offset;
    const std::ptrdiff_t stride = input_.strides()[0];
    for (std::size_t x = 0; x < geometry_.rowLength; ++x)
      destination[x] = static_cast<Work>(source[static_cast<std::ptrdiff_t>(x) * stride]);
  }

  void listNeighbors() {
    std::size_t count = 0;
    for (std::size_t j = 0; j < layout_.neighborRow.size(); ++j) {
      const std::size_t r = layout_.neighborRow[j];
      if (rowStatus_[r] == Status::absent) continue;
      listedRows_[count] = rowPointer_[r];
      listedShifts_[count] = layout_.neighborShift[j];
      listedNeighbors_[count] = j;
      listedConstant_[count] = rowStatus_[r] == Status::constant;
      ++count;
    }
    rows_.count = count;
  }

  const ConstImageView& input_;
  const FootprintLayout& layout_;
  const RowGeometry& geometry_;
  std::size_t numFootprintRows_;
  bool readInPlace_;
  RowBuffer<Work> constantRow_;
  std::vector<Status> rowStatus_;
  std::vector<std::ptrdiff_t> rowSourceOffset_;
  std::vector<const Work*> rowPointer_;
  RowBuffer<Work> cache_;
  std::vector<std::ptrdiff_t> cacheKeys_;
  std::vector<bool> cacheFilled_;
  std::vector<bool> cacheUsed_;
  std::vector<const Work*> listedRows_;
  std::vector<std::ptrdiff_t> listedShifts_;
  std::vector<std::size_t> listedNeighbors_;
  RowBuffer<bool> listedConstant_;
  std::vector<std::size_t> coords_;
  NeighborRows<Work> rows_;
};

}  // namespace zvneighborhood::ops

#endif
