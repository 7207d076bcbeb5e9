#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_ROWGRID_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_ROWGRID_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/regions/labelling/RunNeighborhood.h"

namespace zvneighborhood::ops {

// Rows of an image and the subscripts of each, dimensions 1 and up.
class RowGrid {
 public:
  explicit RowGrid(const std::vector<std::size_t>& sizes) : sizes_(sizes), numRows_(1) {
    for (std::size_t k = 1; k < sizes.size(); ++k) numRows_ *= sizes[k];
  }
  std::size_t numRows() const { return numRows_; }
  std::size_t rowLength() const { return sizes_[0]; }
  // coords[k] for k >= 1 (entry 0 unused) of row.
  void locate(std::size_t row, std::vector<std::size_t>& coords) const {
    coords.assign(sizes_.size(), 0);
    for (std::size_t k = 1; k < sizes_.size(); ++k) {
      coords[k] = row % sizes_[k];
      row /= sizes_[k];
    }
  }
  void advance(std::vector<std::size_t>& coords) const {
    for (std::size_t k = 1; k < sizes_.size(); ++k) {
      if (++coords[k] < sizes_[k]) return;
      coords[k] = 0;
    }
  }
  // Whether the trailing row lies inside the image from the row at coords.
  bool reaches(const std::vector<std::size_t>& coords, const TrailingRow& row) const {
    for (std::size_t k = 1; k < sizes_.size(); ++k) {
      const std::int64_t c = static_cast<std::int64_t>(coords[k]) + row.rowOffsets[k - 1];
      if (c < 0 || c >= static_cast<std::int64_t>(sizes_[k])) return false;
    }
    return true;
  }
  // Element offset of the row's first pixel in a view with strides.
  static std::ptrdiff_t rowOffset(const std::vector<std::size_t>& coords,
                                  const std::vector<std::ptrdiff_t>& strides) {
    std::ptrdiff_t offset = 0;
    for (std::size_t k = 1; k < strides.size(); ++k)
      offset += static_cast<std::ptrdiff_t>(coords[k]) * strides[k];
    return offset;
  }

 private:
  std::vector<std::size_t> sizes_;
  std::size_t numRows_;
};

}  // namespace zvneighborhood::ops

#endif
