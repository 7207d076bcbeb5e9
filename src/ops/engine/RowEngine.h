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
// cache of rows, reused by the next output rows. An operation may also ask
// for extended rows: cached rows that carry, on both ends, the values the
// mode gives beyond the border (skip mode: a fill value that leaves the
// result unchanged), so that the vector kernel covers the whole row and no
// pixel takes the one-at-a-time path; worth it where rows are short and the
// footprint is wide. A constant row points into one row of cval, long enough
// for every shift. Memory per thread: that row, the cache (one row per
// footprint row) and per-neighbor lists.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "src/ops/engine/BoundaryMap.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/local/RowKernels.h"
#include "src/ops/engine/StopCheck.h"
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
  // The same sources per footprint row: whether the row has one, and
  // where (for operations that need no per-neighbor list).
  std::size_t numFootprintRows = 0;
  const unsigned char* footprintRowPresent = nullptr;
  const Work* const* footprintRows = nullptr;
  // Which source each present footprint row reads, the same number for the
  // same source from one output row to the next: its offset in the input,
  // or kConstantSource.
  const std::ptrdiff_t* footprintRowSources = nullptr;
  static constexpr std::ptrdiff_t kConstantSource = PTRDIFF_MIN;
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
  // extend asks for extended rows; skipFill is what they carry beyond the
  // border in skip mode.
  RowEngine(const ConstImageView& input, const FootprintLayout& layout,
            const RowGeometry& geometry, Work cval, bool extend = false, Work skipFill = Work(),
            bool listNeighbors = true)
      : input_(input),
        layout_(layout),
        geometry_(geometry),
        numFootprintRows_(layout.rowOffsets.size()),
        extend_(extend),
        skipFill_(skipFill),
        cval_(cval),
        slotBefore_(extend ? layout.before[0] : 0),
        slotLength_(geometry.rowLength + (extend ? layout.before[0] + layout.after[0] : 0)),
        readInPlace_(std::is_same_v<Input, Work> && input.strides()[0] == 1 && !extend),
        listNeighbors_(listNeighbors),
        constantRow_(geometry.rowLength + layout.before[0] + layout.after[0], cval),
        rowStatus_(numFootprintRows_),
        rowPresent_(numFootprintRows_),
        rowSourceOffset_(numFootprintRows_),
        rowPointer_(numFootprintRows_),
        listedRows_(layout.neighborRow.size()),
        listedShifts_(layout.neighborRow.size()),
        listedNeighbors_(layout.neighborRow.size()),
        listedConstant_(layout.neighborRow.size()),
        coords_(geometry.numDims, 0) {
    if (!readInPlace_) {
      cache_ = RowBuffer<Work>(numFootprintRows_ * slotLength_);
      cacheKeys_.assign(numFootprintRows_, 0);
      cacheFilled_.assign(numFootprintRows_, 0);
      cacheUsed_.assign(numFootprintRows_, 0);
      std::size_t indexSize = 8;
      while (indexSize < 4 * numFootprintRows_) indexSize *= 2;
      indexKeys_.assign(indexSize, 0);
      indexSlots_.assign(indexSize, kNoSlot);
      indexMask_ = indexSize - 1;
    }
    rows_.rows = listedRows_.data();
    rows_.shifts = listedShifts_.data();
    rows_.neighbors = listedNeighbors_.data();
    rows_.constantRows = listedConstant_.data();
    rows_.interiorBegin = extend ? 0 : layout.before[0];
    const std::size_t tail = extend ? 0 : layout.after[0];
    rows_.interiorEnd = geometry.rowLength > tail ? geometry.rowLength - tail : 0;
    if (rows_.interiorEnd < rows_.interiorBegin) rows_.interiorEnd = rows_.interiorBegin;
    rows_.numFootprintRows = numFootprintRows_;
    rows_.footprintRowPresent = rowPresent_.data();
    rows_.footprintRows = rowPointer_.data();
    rows_.footprintRowSources = rowSourceOffset_.data();
    rows_.dim0Map = &geometry_.maps[0];
    rows_.mode = geometry.mode;
    rows_.cval = cval;
  }

  // process(rows, coords) for output rows firstRow to endRow - 1 (numbered
  // in column-major order over dimensions 1 and up); coords holds the row's
  // subscripts, entry 0 unused. Without listNeighbors, rows lists no
  // neighbor (count 0) and only the per-footprint-row fields hold. stop is
  // checked before each row, the row's neighbors counted as its work.
  template <class Process>
  void run(std::size_t firstRow, std::size_t endRow, StopCheck& stop, Process&& process) {
    const std::size_t rowWork = geometry_.rowLength * listedRows_.size();
    const bool ownerThread = stop.inOwnerThread();
    std::size_t rest = firstRow;
    for (std::size_t k = 1; k < geometry_.numDims; ++k) {
      coords_[k] = rest % geometry_.sizes[k];
      rest /= geometry_.sizes[k];
    }
    for (std::size_t row = firstRow; row < endRow; ++row) {
      stop.checkpoint(ownerThread, rowWork);
      locateSources();
      if (listNeighbors_) listNeighbors();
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
      rowPresent_[r] = status != Status::absent;
      rowSourceOffset_[r] = status == Status::constant ? NeighborRows<Work>::kConstantSource : offset;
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
    std::fill(cacheUsed_.begin(), cacheUsed_.end(), 0);
    for (std::size_t r = 0; r < numFootprintRows_; ++r) {
      if (rowStatus_[r] != Status::image) continue;
      const std::size_t slot = findSlot(rowSourceOffset_[r]);
      rowPointer_[r] = slot == kNoSlot ? nullptr : slotRow(slot);
      if (slot != kNoSlot) cacheUsed_[slot] = 1;
    }
    std::size_t freeSlot = 0;
    for (std::size_t r = 0; r < numFootprintRows_; ++r) {
      if (rowStatus_[r] != Status::image || rowPointer_[r] != nullptr) continue;
      // Another footprint row of this output row may have loaded it already.
      const std::size_t loaded = findSlot(rowSourceOffset_[r]);
      if (loaded != kNoSlot) {
        rowPointer_[r] = slotRow(loaded);
        continue;
      }
      while (cacheUsed_[freeSlot]) ++freeSlot;
      convertRow(rowSourceOffset_[r], slotRow(freeSlot));
      cacheKeys_[freeSlot] = rowSourceOffset_[r];
      cacheFilled_[freeSlot] = 1;
      cacheUsed_[freeSlot] = 1;
      remember(rowSourceOffset_[r], freeSlot);
      rowPointer_[r] = slotRow(freeSlot);
    }
  }

  Work* slotRow(std::size_t slot) { return cache_.data() + slot * slotLength_ + slotBefore_; }

  // An open-addressing index from source offset to cache slot. An entry is
  // trusted only while its slot still holds that offset; stale entries are
  // swept by rebuilding the index once it is half full.
  static constexpr std::size_t kNoSlot = ~std::size_t{0};

  std::size_t indexPosition(std::ptrdiff_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >>
                                    32) &
           indexMask_;
  }

  std::size_t findSlot(std::ptrdiff_t key) const {
    for (std::size_t at = indexPosition(key); indexSlots_[at] != kNoSlot; at = (at + 1) & indexMask_) {
      const std::size_t slot = indexSlots_[at];
      if (indexKeys_[at] == key && cacheFilled_[slot] && cacheKeys_[slot] == key) return slot;
    }
    return kNoSlot;
  }

  void insertIntoIndex(std::ptrdiff_t key, std::size_t slot) {
    std::size_t at = indexPosition(key);
    while (indexSlots_[at] != kNoSlot && indexKeys_[at] != key) at = (at + 1) & indexMask_;
    indexKeys_[at] = key;
    indexSlots_[at] = slot;
  }

  void remember(std::ptrdiff_t key, std::size_t slot) {
    if (++indexEntries_ * 2 > indexSlots_.size()) {
      std::fill(indexSlots_.begin(), indexSlots_.end(), kNoSlot);
      indexEntries_ = 1;
      for (std::size_t s = 0; s < numFootprintRows_; ++s)
        if (cacheFilled_[s] && s != slot) {
          insertIntoIndex(cacheKeys_[s], s);
          ++indexEntries_;
        }
    }
    insertIntoIndex(key, slot);
  }

  // destination[x] for 0 <= x < rowLength, and for extended rows also the
  // pixels the footprint reaches beyond both ends.
  void convertRow(std::ptrdiff_t offset, Work* destination) const {
    const Input* const source = static_cast<const Input*>(input_.data()) + offset;
    const std::ptrdiff_t stride = input_.strides()[0];
    const auto length = static_cast<std::ptrdiff_t>(geometry_.rowLength);
    if (stride == 1) {
      if constexpr (std::is_same_v<Input, float> && std::is_same_v<Work, double>) {
        widenFloatRow(source, destination, geometry_.rowLength);
      } else {  // a loop the compiler vectorizes
        for (std::ptrdiff_t x = 0; x < length; ++x) destination[x] = static_cast<Work>(source[x]);
      }
    } else {
      for (std::ptrdiff_t x = 0; x < length; ++x)
        destination[x] = static_cast<Work>(source[x * stride]);
    }
    if (!extend_) return;
    const Work outside = geometry_.mode == BoundaryMode::constant ? cval_ : skipFill_;
    auto edge = [&](std::ptrdiff_t x) {
      const std::ptrdiff_t mapped = geometry_.maps[0][x];
      destination[x] = mapped >= 0 ? destination[mapped] : outside;
    };
    for (std::ptrdiff_t x = -static_cast<std::ptrdiff_t>(layout_.before[0]); x < 0; ++x) edge(x);
    for (std::ptrdiff_t x = length; x < length + static_cast<std::ptrdiff_t>(layout_.after[0]); ++x)
      edge(x);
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

  // Copies of the call's tables, which every row reads: a worker that read
  // the caller's would share cache lines with whatever the caller writes.
  const ConstImageView input_;
  const FootprintLayout layout_;
  const RowGeometry geometry_;
  std::size_t numFootprintRows_;
  bool extend_;
  Work skipFill_;
  Work cval_;
  std::size_t slotBefore_;
  std::size_t slotLength_;
  bool readInPlace_;
  bool listNeighbors_;
  RowBuffer<Work> constantRow_;
  std::vector<Status> rowStatus_;
  std::vector<unsigned char> rowPresent_;
  std::vector<std::ptrdiff_t> rowSourceOffset_;
  std::vector<const Work*> rowPointer_;
  RowBuffer<Work> cache_;
  std::vector<std::ptrdiff_t> cacheKeys_;
  std::vector<unsigned char> cacheFilled_;
  std::vector<unsigned char> cacheUsed_;
  std::vector<std::ptrdiff_t> indexKeys_;
  std::vector<std::size_t> indexSlots_;
  std::size_t indexMask_ = 0;
  std::size_t indexEntries_ = 0;
  std::vector<const Work*> listedRows_;
  std::vector<std::ptrdiff_t> listedShifts_;
  std::vector<std::size_t> listedNeighbors_;
  RowBuffer<bool> listedConstant_;
  std::vector<std::size_t> coords_;
  NeighborRows<Work> rows_;
};

}  // namespace zvneighborhood::ops

#endif
