#ifndef ZVNEIGHBORHOOD_OPS_PEAKSPACING_H
#define ZVNEIGHBORHOOD_OPS_PEAKSPACING_H

/// \file
/// \ingroup operations
/// The greedy thinning of peaks that keeps them a minimum distance apart.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The rows of coordinates (count points of numDims coordinates each, row
/// after row, in priority order) that stay when each point, in that order,
/// is kept unless a point kept before it lies closer than spacing under the
/// pNorm distance (any pNorm > 0, infinity included), as scikit-image 0.19's
/// peak_local_max thins its peaks; at most maxOut rows are kept. A spacing
/// of at most 1 keeps every row (distinct pixels lie at least 1 apart).
/// The distance is computed as numpy computes (sum |a - b|^p)^(1/p) in
/// double. Memory: the kept points, hashed by cells of the spacing's size.
/// A pNorm of 0 or less or NaN, or a NaN spacing, throws std::invalid_argument.
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::size_t> thinPeaks(const std::int64_t* coordinates,
                                                             std::size_t count,
                                                             std::size_t numDims, double spacing,
                                                             double pNorm, std::size_t maxOut);

}  // namespace zvneighborhood::ops

#endif
