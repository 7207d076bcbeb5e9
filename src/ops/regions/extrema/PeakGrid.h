#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_PEAKGRID_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_PEAKGRID_H

// What both peak candidate searches share: the checks of their arguments,
// the image's rows and the window's reach, and the per-slab collection of
// candidates into one ascending list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {

class PeakGrid {
 public:
  // Checks image, its companion (named what; of companionType, or of the
  // image's type when it is null) and the window; throws
  // std::invalid_argument naming operation.
  PeakGrid(const char* operation, const ConstImageView& image, const char* what,
           const ConstImageView& companion, const ElementType* companionType,
           const PeakWindow& window);
  // The same checks without a companion.
  PeakGrid(const char* operation, const ConstImageView& image, const PeakWindow& window);

  std::size_t numDims() const { return sizes_.size(); }
  std::size_t numRows() const { return numRows_; }
  std::size_t rowLength() const { return sizes_[0]; }
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  std::size_t numOffsets() const { return deltas_.size(); }
  // Offset k along dimension d, and as a linear step; nearest first, and
  // of equally near ones the smaller steps first.
  std::int64_t offset(std::size_t k, std::size_t d) const { return offsets_[k * numDims() + d]; }
  std::ptrdiff_t delta(std::size_t k) const { return deltas_[k]; }
  const std::ptrdiff_t* deltas() const { return deltas_.data(); }

  // Writes row's coordinates (dimension 0 left at 0) into coordinates and
  // returns whether the row lies outside every border; safe tells whether
  // the window of each of its pixels from firstSafe to endSafe lies inside
  // the interior (the image less its borders).
  bool placeRow(std::size_t row, std::int64_t* coordinates, bool& safe) const;
  std::size_t borderWidth(std::size_t d) const { return borders_[d]; }
  std::size_t firstInside() const { return borders_[0]; }
  std::size_t endInside() const {
    return sizes_[0] > borders_[0] ? sizes_[0] - borders_[0] : borders_[0];
  }
  std::int64_t firstSafe() const { return interiorBegin(0) - lowest_[0]; }
  std::int64_t endSafe() const { return interiorEnd(0) - highest_[0]; }
  // Whether offset k leads from coordinates (x along dimension 0) into the
  // interior.
  bool leadsInside(std::size_t k, const std::int64_t* coordinates, std::int64_t x) const;

  // Runs collect(firstRow, endRow, found) on slabs of rows (threads as
  // the window says) and returns what the slabs found, slab after slab.
  std::vector<std::size_t> collect(
      StopCheck& stop, double stepsPerPixel,
      const std::function<void(std::size_t, std::size_t, std::vector<std::size_t>&)>& work) const {
    return collect(numRows_, stepsPerPixel * static_cast<double>(numRows_ * rowLength()), stop,
                   work);
  }
  // The same over numUnits units of work (rows of blocks, say) that cost
  // steps in all.
  std::vector<std::size_t> collect(
      std::size_t numUnits, double steps, StopCheck& stop,
      const std::function<void(std::size_t, std::size_t, std::vector<std::size_t>&)>& work) const;
  unsigned threads() const { return threads_; }

 private:
  std::int64_t interiorBegin(std::size_t d) const { return static_cast<std::int64_t>(borders_[d]); }
  std::int64_t interiorEnd(std::size_t d) const {
    return static_cast<std::int64_t>(sizes_[d]) - static_cast<std::int64_t>(borders_[d]);
  }

  std::vector<std::size_t> sizes_;
  std::vector<std::size_t> borders_;
  std::vector<std::int64_t> offsets_;
  std::vector<std::ptrdiff_t> deltas_;
  std::vector<std::int64_t> lowest_, highest_;
  std::size_t numRows_ = 0;
  unsigned threads_ = 1;
};

}  // namespace zvneighborhood::ops

#endif
