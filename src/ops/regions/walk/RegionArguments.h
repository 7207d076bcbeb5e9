#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WALK_REGIONARGUMENTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WALK_REGIONARGUMENTS_H

// The checks of the region-growing operations, which walk contiguous
// column-major images pixel by pixel; each failure throws
// std::invalid_argument naming the operation and the fault.

#include <vector>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Whether the view's elements lie column-major without gaps.
bool isContiguous(const ConstImageView& view);

// The image has at least one dimension, is contiguous, and the footprint has
// its rank.
void checkRegionImage(const char* operation, const ConstImageView& image,
                      const Footprint& footprint);
// companion (named what) has the image's sizes, the given type and no gaps.
void checkRegionCompanion(const char* operation, const char* what, const ConstImageView& image,
                          const ConstImageView& companion, ElementType type);

// The footprint's offsets in its order, those that are all zero left out.
std::vector<Neighborhood::Offsets> nonzeroOffsets(const Footprint& footprint);

}  // namespace zvneighborhood::ops

#endif
