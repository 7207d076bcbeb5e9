#ifndef ZVNEIGHBORHOOD_OPS_SEPARABLEFILTERS_H
#define ZVNEIGHBORHOOD_OPS_SEPARABLEFILTERS_H

/// \file
/// \ingroup operations
/// Linear filters along one dimension and their chains over several, with
/// scipy.ndimage's arithmetic (correlate1d, uniform_filter1d and the
/// separable filters built on them: uniform, Gaussian, Sobel, Prewitt,
/// Laplace), for images of any rank and element type, under every boundary
/// mode.
///
/// Along dimension `dimension` (0 is the fastest), weights w[0..n-1] with
/// origin o give
///
///     out(i) = sum over k of w[k] * input(i + k - n / 2 - o)
///
/// computed as scipy computes it, term by term in double without fused
/// multiply-adds, so that results equal scipy's to the bit: an odd
/// symmetric kernel (w[n/2 + j] and w[n/2 - j] within DBL_EPSILON) adds
/// (input(i - j) + input(i + j)) * w[n/2 - j] for j = n/2 down to 1 after
/// w[n/2] * input(i), an odd antisymmetric one the differences likewise,
/// any other kernel its terms from k = n - 1, then 0 to n - 2. The box mean
/// (uniformFilter1d) is scipy's running mean: a running sum (the first
/// window's, then entering - leaving added pixel after pixel) divided by n
/// at every pixel, at a cost that does not grow with n.
///
/// A chain of passes (correlateSeparable, uniformFilter) filters axis after
/// axis, each pass reading the previous one's result held in the output's
/// element type, as scipy's separable filters hold it; each pass has its own
/// mode, and FilterOptions' mode is not read. The sum goes to the output
/// type as a C cast does on x86-64 (CastFromDouble: truncation toward zero,
/// scipy's out-of-range values); the output may have any element type but
/// bool (a caller wanting scipy's bool bytes passes them as uint8) and may be
/// or overlap the input. Constant mode reads cval as a double; skip mode
/// reads 0 beyond the border. The origin must keep the pixel inside its
/// window: -(n / 2) <= o <= (n - 1) / 2. Bad arguments throw
/// std::invalid_argument.

#include <cstddef>
#include <vector>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// One pass of a chain: weights along one dimension.
struct LineWeights {
  std::size_t dimension = 0;                  ///< The dimension the pass runs along.
  std::vector<double> weights;                ///< The weights, in the line's order.
  std::ptrdiff_t origin = 0;                  ///< The centre's shift, as scipy's origin.
  BoundaryMode mode = BoundaryMode::reflect;  ///< What the line reads past its ends.
};

/// One pass of a box mean along one dimension.
struct LineBox {
  std::size_t dimension = 0;                  ///< The dimension the pass runs along.
  std::size_t size = 1;                       ///< The box's length.
  std::ptrdiff_t origin = 0;                  ///< The centre's shift, as scipy's origin.
  BoundaryMode mode = BoundaryMode::reflect;  ///< What the line reads past its ends.
};

/// \name Correlation along lines
///@{

/// The correlation with weights along dimension (options.mode applies).
ZVNEIGHBORHOOD_OPS_EXPORT void correlate1d(const ConstImageView& input, const ImageView& output,
                                           const std::vector<double>& weights,
                                           std::size_t dimension, std::ptrdiff_t origin = 0,
                                           const FilterOptions& options = {});
/// The passes in turn, from input to output (at least one pass).
ZVNEIGHBORHOOD_OPS_EXPORT void correlateSeparable(const ConstImageView& input,
                                                  const ImageView& output,
                                                  const std::vector<LineWeights>& passes,
                                                  const FilterOptions& options = {});
///@}

/// \name Box means along lines
///@{

/// The mean over a window of size pixels along dimension (options.mode applies).
ZVNEIGHBORHOOD_OPS_EXPORT void uniformFilter1d(const ConstImageView& input,
                                               const ImageView& output, std::size_t size,
                                               std::size_t dimension, std::ptrdiff_t origin = 0,
                                               const FilterOptions& options = {});
/// The passes in turn, from input to output (at least one pass).
ZVNEIGHBORHOOD_OPS_EXPORT void uniformFilter(const ConstImageView& input, const ImageView& output,
                                             const std::vector<LineBox>& passes,
                                             const FilterOptions& options = {});
///@}

}  // namespace zvneighborhood::ops

#endif
