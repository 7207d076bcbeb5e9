#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WALK_NEIGHBORWALKER_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WALK_NEIGHBORWALKER_H

// The neighbour walker of the region-growing algorithms (reconstruction,
// flooding, watershed, extrema): the in-bounds neighbours of pixels taken in
// any order (a queue's), for a contiguous column-major image, under a list
// of offsets visited in the list's order. A pixel far enough from every
// border has all its neighbours inside: one division (its row) and a table
// lookup tell so, and its neighbours are then p + precomputed linear offset
// (the division is a multiplication by the row length's reciprocal, set
// right by at most one step).
// Only pixels near a border work out their subscripts and test each
// neighbour. The offsets come from the core's neighborhoods (or their
// leading and trailing halves), in the order the algorithm visits them;
// offsets that never lead inside are left out, which keeps the linear
// offsets in range.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/OffsetReach.h"
#include "zvneighborhood/Neighborhood.h"

namespace zvneighborhood::ops {

class NeighborWalker {
 public:
  NeighborWalker(const std::vector<Neighborhood::Offsets>& offsets,
                 const std::vector<std::size_t>& sizes)
      : offsets_(offsetsReachingInside(offsets, sizes)), sizes_(sizes), coords_(sizes.size()) {
    const std::size_t numDims = sizes.size();
    std::vector<std::int64_t> low(numDims, 0);
    std::vector<std::int64_t> high(numDims, 0);
    for (const Neighborhood::Offsets& offset : offsets_) {
      std::int64_t linear = 0;
      std::int64_t stride = 1;
      for (std::size_t k = 0; k < numDims; ++k) {
        low[k] = offset[k] < -low[k] ? -offset[k] : low[k];
        high[k] = offset[k] > high[k] ? offset[k] : high[k];
        linear += offset[k] * stride;
        stride *= static_cast<std::int64_t>(sizes[k]);
      }
      linear_.push_back(linear);
    }
    rowLength_ = numDims == 0 || sizes[0] == 0 ? 1 : sizes[0];
    reciprocal_ = 1.0 / static_cast<double>(rowLength_);
    const auto inside = [&](std::size_t k, std::size_t c) {
      return static_cast<std::int64_t>(c) >= low[k] &&
             static_cast<std::int64_t>(c) + high[k] < static_cast<std::int64_t>(sizes[k]);
    };
    std::size_t numRows = 1;
    for (std::size_t k = 1; k < numDims; ++k) numRows *= sizes[k];
    std::vector<std::size_t> coords(numDims, 0);
    interiorRows_.resize(numRows);
    for (std::size_t row = 0; row < numRows; ++row) {
      bool interior = true;
      for (std::size_t k = 1; k < numDims; ++k) interior = interior && inside(k, coords[k]);
      interiorRows_[row] = interior;
      for (std::size_t k = 1; k < numDims; ++k) {
        if (++coords[k] < sizes[k]) break;
        coords[k] = 0;
      }
    }
    if (numDims == 0) return;
    interiorBegin_ = static_cast<std::size_t>(low[0]);
    interiorEnd_ = high[0] < static_cast<std::int64_t>(rowLength_)
                       ? rowLength_ - static_cast<std::size_t>(high[0])
                       : 0;
  }

  std::size_t numOffsets() const { return linear_.size(); }
  // The offsets' steps in the linear index, in the offsets' order.
  const std::vector<std::int64_t>& linearOffsets() const { return linear_; }

  // visit(q) for each neighbour q of pixel p inside the image, in the
  // offsets' order.
  template <class Visit>
  void forEach(std::size_t p, Visit&& visit) {
    forEachUntil(p, [&](std::size_t q) {
      visit(q);
      return false;
    });
  }

  // visit(q) as forEach, until a visit returns true; whether one did.
  template <class Visit>
  bool forEachUntil(std::size_t p, Visit&& visit) {
    const std::size_t row = rowOf(p);
    const std::size_t x = p - row * rowLength_;
    if (x >= interiorBegin_ && x < interiorEnd_ && interiorRows_[row]) {
      for (std::int64_t linear : linear_)
        if (visit(static_cast<std::size_t>(static_cast<std::int64_t>(p) + linear))) return true;
      return false;
    }
    locate(x, row);
    for (std::size_t j = 0; j < offsets_.size(); ++j)
      if (insideAt(j) &&
          visit(static_cast<std::size_t>(static_cast<std::int64_t>(p) + linear_[j])))
        return true;
    return false;
  }

  // Whether some offset leads pixel p out of the image.
  bool reachesOutside(std::size_t p) {
    const std::size_t row = rowOf(p);
    const std::size_t x = p - row * rowLength_;
    if (x >= interiorBegin_ && x < interiorEnd_ && interiorRows_[row]) return false;
    locate(x, row);
    for (std::size_t j = 0; j < offsets_.size(); ++j)
      if (!insideAt(j)) return true;
    return false;
  }

 private:
  // p / rowLength_, exact for pixels below 2^52.
  std::size_t rowOf(std::size_t p) const {
    std::size_t row = static_cast<std::size_t>(static_cast<double>(p) * reciprocal_);
    if (row * rowLength_ > p)
      --row;
    else if (p - row * rowLength_ >= rowLength_)
      ++row;
    return row;
  }

  void locate(std::size_t x, std::size_t row) {
    if (coords_.empty()) return;
    coords_[0] = x;
    std::size_t rest = row;
    for (std::size_t k = 1; k < sizes_.size(); ++k) {
      coords_[k] = rest % sizes_[k];
      rest /= sizes_[k];
    }
  }

  // Whether offset j leads the located pixel to a pixel of the image.
  bool insideAt(std::size_t j) const {
    for (std::size_t k = 0; k < sizes_.size(); ++k) {
      const std::int64_t c = static_cast<std::int64_t>(coords_[k]) + offsets_[j][k];
      if (c < 0 || c >= static_cast<std::int64_t>(sizes_[k])) return false;
    }
    return true;
  }

  std::vector<Neighborhood::Offsets> offsets_;
  std::vector<std::int64_t> linear_;
  std::vector<std::size_t> sizes_;
  std::size_t rowLength_ = 1;
  double reciprocal_ = 1;
  std::size_t interiorBegin_ = 0;
  std::size_t interiorEnd_ = 0;
  std::vector<unsigned char> interiorRows_;
  std::vector<std::size_t> coords_;
};

}  // namespace zvneighborhood::ops

#endif
