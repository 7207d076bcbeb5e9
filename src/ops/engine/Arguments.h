#ifndef ZVNEIGHBORHOOD_SRC_OPS_ARGUMENTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_ARGUMENTS_H

#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// The checks every local operation makes before it touches a pixel; each
// failure throws std::invalid_argument naming the operation and the fault.
// The image has at least one dimension, the footprint the image's rank and
// the output the input's sizes.
void checkLocalOperation(const char* operation, const ConstImageView& input,
                         const ConstImageView& output, const Footprint& footprint);
// The output's element type is the input's.
void checkSameType(const char* operation, const ConstImageView& input,
                   const ConstImageView& output);

// Whether the memory the two views span overlaps.
bool overlaps(const ConstImageView& a, const ConstImageView& b);

}  // namespace zvneighborhood::ops

#endif
