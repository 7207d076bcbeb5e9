#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_PEAKOBJECTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_PEAKOBJECTS_H

// The objects of labelPeakCandidates: each positive label's pixels outside
// the border widths, numbered 1 to count in the labels' order, and the
// bounding box of each.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/regions/extrema/PeakGrid.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

class PeakObjects {
 public:
  // labels: of an integer type or bool; throws std::invalid_argument for
  // others, and for more objects than 32 bits number.
  PeakObjects(const ConstImageView& labels, const PeakGrid& grid);

  // Per pixel off the borders its object's number (on them, anything);
  // isObject tells which are (0 and numbers past the count are none).
  const std::uint32_t* numbers() const { return numbers_; }
  std::size_t count() const { return count_; }
  bool isObject(std::uint32_t number) const { return number - 1u < count_; }
  // The box of object along dimension d, both ends inside.
  std::int64_t low(std::uint32_t object, std::size_t d) const { return low_[object * n_ + d]; }
  std::int64_t high(std::uint32_t object, std::size_t d) const { return high_[object * n_ + d]; }
  bool inBox(std::uint32_t object, const std::int64_t* coordinates) const;
  bool singlePixel(std::uint32_t object) const { return single_[object] != 0; }

 private:
  // Numbers the pixels first to end - 1 (a run along a row at coordinates)
  // as object and widens its box over them.
  void add(std::size_t first, std::size_t end, std::uint32_t object,
           const std::int64_t* coordinates);

  std::size_t n_;
  // The numbers, owned unless the labels are their own.
  std::vector<std::uint32_t> owned_;
  const std::uint32_t* numbers_ = nullptr;
  std::size_t count_ = 0;
  std::vector<std::int64_t> low_, high_;
  std::vector<unsigned char> single_;
};

}  // namespace zvneighborhood::ops

#endif
