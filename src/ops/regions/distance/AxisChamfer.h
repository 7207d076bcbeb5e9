#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_AXISCHAMFER_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_AXISCHAMFER_H

// The chamfer distance under the axis metric (the centre and its 2 x numDims
// axis neighbors, scipy's taxicab) without features, by separable passes:
// the taxicab distance is the sum of per-axis steps, so a forward and a
// backward sweep along each dimension in turn (d = min(d, neighbor + 1))
// gives the raster passes' distances. Along dimensions above 0 a sweep goes
// row by row over contiguous rows, which vectorizes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/Footprint.h"

namespace zvneighborhood::ops::distance {

// Whether the metric is the axis metric (its centre optional).
bool isAxisMetric(const Footprint& metric);

// distance: a contiguous (column-major) int32 image of these sizes, 0 on
// the background and -1 elsewhere on entry; on return the taxicab
// distances, -1 where no background exists.
void axisChamfer(std::int32_t* distance, const std::vector<std::size_t>& sizes, StopCheck& stop);

}  // namespace zvneighborhood::ops::distance

#endif
