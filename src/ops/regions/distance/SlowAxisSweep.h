#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_SLOWAXISSWEEP_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_SLOWAXISSWEEP_H

// The first pass of the Euclidean transform along an axis other than 0, as
// sweeps of whole rows (lines along dimension 0) instead of a scan of each
// line: forward, a row's step count to the nearest background pixel behind
// it is 0 on background, else the previous row's plus one; backward, the
// smaller of that and the next row's plus one, squared (times the spacing
// squared). The rows are contiguous, so both sweeps run in vectors, and
// they give the squares the line scan gives bit for bit; they find no
// features, so the pass with features keeps the scan.

#include <cstddef>

#include "zvneighborhood/ops/DistanceTransforms.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops::distance {

// Whether sweepAlongSlowAxis can make the pass along axis into squares: its
// rows contiguous, and the lines short enough that the squared step counts
// stay exact in double.
bool canSweepAlongSlowAxis(const ImageView& squares, std::size_t axis);

// The squared distances (spacing apart along axis) to the nearest
// background pixel of input on each line along axis, infinity on lines
// without one.
void sweepAlongSlowAxis(const ConstImageView& input, std::size_t axis, double spacing,
                        const ImageView& squares, const DistanceOptions& options);

}  // namespace zvneighborhood::ops::distance

#endif
