#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_DISTANCEOUTPUTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_DISTANCEOUTPUTS_H

#include <cstddef>
#include <vector>

#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops::distance {

// The checks every distance transform makes before it touches a pixel, each
// failure a std::invalid_argument naming the transform: the input has a
// dimension; at least one output; distances of distanceType and the input's
// sizes; features int32 (every size within its range) or int64, of the
// input's sizes and one more dimension of size numDims; no output overlaps
// the input or the other output.
void checkOutputs(const char* transform, const ConstImageView& input, const ImageView* distances,
                  ElementType distanceType, const ImageView* features);

// Whether sampling is unit spacing, after checking that it is empty or holds
// one positive, finite spacing per dimension (else std::invalid_argument).
bool checkUnitSampling(const char* transform, const std::vector<double>& sampling, std::size_t numDims);

}  // namespace zvneighborhood::ops::distance

#endif
