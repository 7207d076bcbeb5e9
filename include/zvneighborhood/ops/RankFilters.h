#ifndef ZVNEIGHBORHOOD_OPS_RANKFILTERS_H
#define ZVNEIGHBORHOOD_OPS_RANKFILTERS_H

/// \file
/// \ingroup operations
/// Rank filters with scipy.ndimage's definitions, for images of any rank and
/// element type, under every boundary mode: each output pixel is the rank-th
/// smallest (from 0) of the values its n neighbors read, a neighbor outside
/// the image reading FilterOptions::cval converted to the element type. The
/// footprint (values ignored) has the image's rank and at least one neighbor;
/// the output has the input's sizes and element type, and may be the input
/// itself. Bad arguments throw std::invalid_argument.
///
///     rankFilter        rank, or n + rank when rank is negative
///     medianFilter      n / 2 (rounded down)
///     percentileFilter  percentile p in [-100, 100] (p < 0 counts p + 100):
///                       n - 1 for p = 100, otherwise floor(n * p / 100) in
///                       double, as scipy rounds it
///
/// The rank must fall in [0, n).
///
/// One exception to converting cval, kept from scipy: for rank 0 and rank
/// n - 1 of a footprint whose neighbors are the cells of a box holding the
/// centre, each once (the full footprint arrays scipy hands to its separable
/// minimum and maximum filters), cval competes as a double and only the winner is converted:
/// with uint8 and cval -1, rank 0 gives 255 at every pixel that has a
/// neighbor outside.
///
/// Floating-point NaN orders above every number (as numpy's sort places
/// it), so a window's NaNs count among its largest values. Elements are
/// compared exactly in their own type (64-bit integers included).
///
/// In skip mode a pixel ranks only the neighbors inside the image, m of
/// them: the median and the percentile apply to m; an explicit rank is
/// clamped into [0, m). A pixel without any such neighbor gets 0.

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \name The rank each filter keeps among count neighbors
///@{

/// rank, or count + rank when rank is negative; std::invalid_argument
/// outside [0, count).
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t filterRank(std::int64_t rank, std::size_t count);
/// count / 2, rounded down.
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t medianRank(std::size_t count);
/// count - 1 for 100, otherwise floor(count * p / 100) in double, p the
/// percentile (plus 100 when negative); std::invalid_argument outside
/// [-100, 100].
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t percentileRank(double percentile, std::size_t count);
///@}

/// \name Rank
///@{

/// The rank-th smallest value, or the (n + rank)-th when rank is negative.
ZVNEIGHBORHOOD_OPS_EXPORT void rankFilter(const ConstImageView& input, const ImageView& output,
                                          const Footprint& footprint, std::int64_t rank,
                                          const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image rankFilter(const ConstImageView& input, const Footprint& footprint,
                                           std::int64_t rank, const FilterOptions& options = {});
///@}

/// \name Median
///@{

/// The (n / 2)-th smallest value, n / 2 rounded down.
ZVNEIGHBORHOOD_OPS_EXPORT void medianFilter(const ConstImageView& input, const ImageView& output,
                                            const Footprint& footprint,
                                            const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image medianFilter(const ConstImageView& input,
                                             const Footprint& footprint,
                                             const FilterOptions& options = {});
///@}

/// \name Percentile
///@{

/// The value at percentile p in [-100, 100] (p < 0 counts p + 100).
ZVNEIGHBORHOOD_OPS_EXPORT void percentileFilter(const ConstImageView& input,
                                                const ImageView& output, const Footprint& footprint,
                                                double percentile,
                                                const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image percentileFilter(const ConstImageView& input,
                                                 const Footprint& footprint, double percentile,
                                                 const FilterOptions& options = {});
///@}

}  // namespace zvneighborhood::ops

#endif
