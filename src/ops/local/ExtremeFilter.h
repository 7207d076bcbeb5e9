#ifndef ZVNEIGHBORHOOD_SRC_OPS_EXTREMEFILTER_H
#define ZVNEIGHBORHOOD_SRC_OPS_EXTREMEFILTER_H

#include "src/ops/local/RowKernels.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// output(x) = the minimum or maximum over the footprint's neighbors d of
// input(x + d) (minus or plus the structure values, with scipy's
// arithmetic, for a footprint with values), under options' boundary mode.
// Arguments are checked by the caller; output may overlap input (it then
// goes through a temporary image).
void extremeFilter(const ConstImageView& input, const ImageView& output,
                   const Footprint& footprint, Extreme extreme, const FilterOptions& options);

}  // namespace zvneighborhood::ops

#endif
