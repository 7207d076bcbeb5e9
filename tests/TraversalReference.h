#ifndef ZVNEIGHBORHOOD_TESTS_TRAVERSALREFERENCE_H
#define ZVNEIGHBORHOOD_TESTS_TRAVERSALREFERENCE_H

// The in-bounds neighbors of a pixel, read plainly from the definitions, for
// differential tests of the walker and the processors: no tables, no
// incremental state, one pixel at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/Neighborhood.h"

struct ReferenceNeighbor {
  std::size_t index;   // linear index of the neighbor's pixel
  std::size_t number;  // its position in the neighborhood

  bool operator==(const ReferenceNeighbor& other) const {
    return index == other.index && number == other.number;
  }
};

class TraversalReference {
 public:
  // The walk has the larger of the two dimension counts; missing image sizes
  // are 1 and missing offsets 0.
  TraversalReference(const Neighborhood& nhood, const std::size_t* imageSize,
                     std::size_t numImageDims)
      : neighbors_(nhood.getNeighbors()) {
    const std::size_t numDims =
        nhood.getNumDims() > numImageDims ? nhood.getNumDims() : numImageDims;
    for (std::size_t k = 0; k < numDims; ++k) sizes_.push_back(k < numImageDims ? imageSize[k] : 1);
    for (Neighborhood::Offsets& neighbor : neighbors_) neighbor.resize(numDims, 0);
    numPixels_ = 1;
    for (std::size_t size : sizes_) numPixels_ *= size;
  }

  std::size_t numPixels() const { return numPixels_; }

  // The neighbors of pixel, which lies inside the image, in neighbor order.
  std::vector<ReferenceNeighbor> neighborsOf(std::size_t pixel) const {
    std::vector<ReferenceNeighbor> result;
    if (numPixels_ == 0) return result;
    std::vector<std::size_t> subscripts;
    for (std::size_t size : sizes_) {
      subscripts.push_back(pixel % size);
      pixel /= size;
    }
    for (std::size_t number = 0; number < neighbors_.size(); ++number) {
      bool inside = true;
      std::size_t index = 0;
      std::size_t stride = 1;
      for (std::size_t k = 0; k < sizes_.size() && inside; ++k) {
        const std::int64_t offset = neighbors_[number][k];
        const std::uint64_t reach = offset < 0 ? 0u - static_cast<std::uint64_t>(offset)
                                               : static_cast<std::uint64_t>(offset);
        inside = offset < 0 ? reach <= subscripts[k] : reach < sizes_[k] - subscripts[k];
        const std::size_t subscript = offset < 0 ? subscripts[k] - reach : subscripts[k] + reach;
        index += subscript * stride;
        stride *= sizes_[k];
      }
      if (inside) result.push_back({index, number});
    }
    return result;
  }

  // The same neighbors' linear indices alone.
  std::vector<std::size_t> indicesOf(std::size_t pixel) const {
    std::vector<std::size_t> indices;
    for (const ReferenceNeighbor& neighbor : neighborsOf(pixel)) indices.push_back(neighbor.index);
    return indices;
  }

 private:
  std::vector<Neighborhood::Offsets> neighbors_;
  std::vector<std::size_t> sizes_;
  std::size_t numPixels_;
};

#endif
