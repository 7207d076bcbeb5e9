#ifndef ZVNEIGHBORHOOD_OPS_CORRELATION_H
#define ZVNEIGHBORHOOD_OPS_CORRELATION_H

/// \file
/// \ingroup operations
/// Weighted sums with scipy.ndimage's arithmetic, for images of any rank,
/// under every boundary mode.
///
///     correlate(x) = sum over neighbors d, in footprint order, of w * input(x + d)
///     convolve(x)  = the same over the reflected footprint, input(x - d)
///
/// Each term is a double product added to a double sum that starts at 0 (no
/// fused multiply-add), so results match scipy's to the bit when the
/// footprint lists the neighbors in scipy's order. A flat footprint weighs
/// every neighbor 1; skip mode leaves out-of-image terms out; constant mode
/// uses cval as a double. The sum goes to the output type as a C cast does
/// on x86-64 (truncation toward zero; integers out of range wrap or take the
/// cast's out-of-range value, exactly as scipy's output shows). The output
/// may have any element type but bool, and may be or overlap the input
/// (through a temporary image, then); the footprint has the image's rank and
/// may be empty (the sum is then 0).

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \name Correlation
///@{

/// The sum of w * input(x + d) over the weights' neighbors d, into output
/// or into a new image of outputType.
ZVNEIGHBORHOOD_OPS_EXPORT void correlate(const ConstImageView& input, const ImageView& output,
                                         const Footprint& weights,
                                         const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image correlate(const ConstImageView& input, const Footprint& weights,
                                          ElementType outputType,
                                          const FilterOptions& options = {});
///@}

/// \name Convolution
///@{

/// correlate() with the reflected weights: the sum of w * input(x - d).
ZVNEIGHBORHOOD_OPS_EXPORT void convolve(const ConstImageView& input, const ImageView& output,
                                        const Footprint& weights,
                                        const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image convolve(const ConstImageView& input, const Footprint& weights,
                                         ElementType outputType,
                                         const FilterOptions& options = {});
///@}

}  // namespace zvneighborhood::ops

#endif
