#ifndef ZVNEIGHBORHOOD_TESTS_BRUTEFORCENEIGHBORS_H
#define ZVNEIGHBORHOOD_TESTS_BRUTEFORCENEIGHBORS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Subscripts.h"
#include "zvneighborhood/Neighborhood.h"

// The in-bounds neighbors of a pixel, worked out plainly from the
// definitions: the pixel's subscripts, plus each neighbor's offsets, tested
// against the sizes, turned back into a linear index. Independent of the
// library's tables, for differential tests.
struct ModelPixel {
  std::vector<std::size_t> subscripts;
  std::vector<std::size_t> indices;  // in neighbor order
  std::vector<std::size_t> numbers;  // the neighbor numbers of indices
};

class BruteForceNeighbors {
 public:
  BruteForceNeighbors(std::vector<Neighborhood::Offsets> neighbors, std::size_t nhoodDims,
                      const std::vector<std::size_t>& imageSize)
      : neighbors_(std::move(neighbors)),
        numDims_(std::max(nhoodDims, imageSize.size())),
        size_(imageSize) {
    size_.resize(numDims_, 1);
    for (Neighborhood::Offsets& neighbor : neighbors_) neighbor.resize(numDims_, 0);
  }

  std::size_t numDims() const { return numDims_; }

  std::size_t numPixels() const {
    std::size_t count = 1;
    for (std::size_t size : size_) count *= size;
    return count;
  }

  // Also past the image, where the top subscript keeps the excess. Every
  // size must be nonzero.
  ModelPixel at(std::size_t pixel) const {
    ModelPixel result;
    result.subscripts = subscriptsOf(pixel, size_);
    for (std::size_t number = 0; number < neighbors_.size(); ++number) {
      bool inside = true;
      std::size_t index = 0;
      std::size_t stride = 1;
      for (std::size_t k = 0; k < numDims_; ++k) {
        // In unsigned arithmetic, so that offsets of any size neither
        // overflow nor wrap back inside.
        const std::int64_t offset = neighbors_[number][k];
        const std::size_t centre = result.subscripts[k];
        const std::uint64_t reach = offset < 0 ? 0u - static_cast<std::uint64_t>(offset)
                                               : static_cast<std::uint64_t>(offset);
        const bool fits = offset < 0 ? reach <= centre : reach <= SIZE_MAX - centre;
        const std::size_t subscript = offset < 0 ? centre - reach : centre + reach;
        inside = inside && fits && subscript < size_[k];
        index += subscript * stride;
        stride *= size_[k];
      }
      if (numDims_ == 0) index = pixel;  // without dimensions every neighbor is the pixel
      if (inside) {
        result.indices.push_back(index);
        result.numbers.push_back(number);
      }
    }
    return result;
  }

 private:
  std::vector<Neighborhood::Offsets> neighbors_;
  std::size_t numDims_;
  std::vector<std::size_t> size_;
};

#endif
