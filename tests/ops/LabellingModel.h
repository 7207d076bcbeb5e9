#ifndef ZVNEIGHBORHOOD_TESTS_OPS_LABELLINGMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_LABELLINGMODEL_H

// Connected-component labelling as its definition reads: a flood fill.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "zvneighborhood/Neighborhood.h"

namespace zvneighborhood::ops::model {

using Offsets = Neighborhood::Offsets;

// Values compare as the library defines region values: NaN equals NaN.
inline bool sameRegionValue(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// The definition: a pixel not yet labelled starts a new component, filled
// breadth first over the footprint's offsets; linear order numbers them.
inline std::vector<std::int64_t> floodFillModel(const std::vector<double>& values,
                                                const std::vector<std::size_t>& sizes,
                                                const std::vector<Offsets>& offsets, bool regions,
                                                double background, std::size_t& count) {
  const std::size_t numDims = sizes.size();
  std::vector<std::int64_t> labels(values.size(), 0);
  const auto member = [&](std::size_t p) {
    return regions ? !sameRegionValue(values[p], background) : values[p] != 0.0;
  };
  std::vector<std::size_t> strides(numDims, 1);
  for (std::size_t k = 1; k < numDims; ++k) strides[k] = strides[k - 1] * sizes[k - 1];
  count = 0;
  for (std::size_t seed = 0; seed < values.size(); ++seed) {
    if (labels[seed] != 0 || !member(seed)) continue;
    labels[seed] = static_cast<std::int64_t>(++count);
    std::deque<std::size_t> queue{seed};
    while (!queue.empty()) {
      const std::size_t p = queue.front();
      queue.pop_front();
      for (const Offsets& d : offsets) {
        std::size_t q = 0;
        bool inside = true;
        for (std::size_t k = 0; k < numDims; ++k) {
          const auto c = static_cast<std::int64_t>(p / strides[k] % sizes[k]) + d[k];
          inside = inside && c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
          q += static_cast<std::size_t>(c) * strides[k];
        }
        if (!inside || labels[q] != 0 || !member(q)) continue;
        if (regions && !sameRegionValue(values[q], values[seed])) continue;
        labels[q] = labels[seed];
        queue.push_back(q);
      }
    }
  }
  return labels;
}

}  // namespace zvneighborhood::ops::model

#endif
