#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_SEPARABLECHAMFER_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_SEPARABLECHAMFER_H

// The chamfer distance under the two metrics that separate by dimension,
// without features: the axis metric (the centre and its 2 x numDims axis
// neighbors, scipy's taxicab) and the cube (all 3^numDims, chessboard).
// After the sweeps along dimensions 0 .. k - 1 every row of dimension k (the
// hyperplane of the dimensions below it) holds its own distances; a forward
// and a backward sweep along k then take row = min(row, reach(next) + 1),
// where reach is the row itself for the axis metric and its minimum over
// the 3^k window for the cube. The window's minimum of a distance field is
// its value less one (or 0), and a minimum commutes with the max the
// chessboard adds, so the sweeps give the raster passes' distances exactly.
// Rows are contiguous, so every sweep vectorizes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/Footprint.h"

namespace zvneighborhood::ops::distance {

enum class SeparableMetric { none, axis, cube };

// Which separable metric the metric is (its centre optional), or none.
SeparableMetric separableMetricOf(const Footprint& metric);

// distance: a contiguous (column-major) int32 image of these sizes, 0 on
// the background and -1 elsewhere on entry; on return the chamfer distances
// under metric (axis or cube), -1 where no background exists.
void separableChamfer(std::int32_t* distance, const std::vector<std::size_t>& sizes,
                      SeparableMetric metric, StopCheck& stop);

}  // namespace zvneighborhood::ops::distance

#endif
