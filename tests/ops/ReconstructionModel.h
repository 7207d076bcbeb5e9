#ifndef ZVNEIGHBORHOOD_TESTS_OPS_RECONSTRUCTIONMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_RECONSTRUCTIONMODEL_H

// Morphological reconstruction as its definition reads: geodesic steps over
// every pixel at once until nothing changes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/Neighborhood.h"

namespace zvneighborhood::ops::model {

using Offsets = Neighborhood::Offsets;

template <class T>
bool beyond(T a, T b, bool dilation) {
  return dilation ? a > b : a < b;
}

// The definition: r(x) = bounded by mask(x) of the extreme of r(x) and of
// r(x - d) over the footprint, for all pixels at once, until stable.
template <class T>
std::vector<T> iteratedModel(std::vector<T> r, const std::vector<T>& mask,
                             const std::vector<std::size_t>& sizes,
                             const std::vector<Offsets>& offsets, bool dilation) {
  const std::size_t numDims = sizes.size();
  std::vector<std::size_t> strides(numDims, 1);
  for (std::size_t k = 1; k < numDims; ++k) strides[k] = strides[k - 1] * sizes[k - 1];
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<T> next = r;
    for (std::size_t p = 0; p < r.size(); ++p) {
      T value = r[p];
      for (const Offsets& d : offsets) {
        std::size_t q = 0;
        bool inside = true;
        for (std::size_t k = 0; k < numDims; ++k) {
          const auto c = static_cast<std::int64_t>(p / strides[k] % sizes[k]) - d[k];
          inside = inside && c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
          q += static_cast<std::size_t>(c) * strides[k];
        }
        if (inside && beyond<T>(r[q], value, dilation)) value = r[q];
      }
      if (beyond<T>(value, mask[p], dilation)) value = mask[p];
      if (!(value == r[p]) && !(value != value && r[p] != r[p])) changed = true;
      next[p] = value;
    }
    r.swap(next);
  }
  return r;
}

}  // namespace zvneighborhood::ops::model

#endif
