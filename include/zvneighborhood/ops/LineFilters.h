#ifndef ZVNEIGHBORHOOD_OPS_LINEFILTERS_H
#define ZVNEIGHBORHOOD_OPS_LINEFILTERS_H

/// \file
/// \ingroup operations
/// Filters along one dimension, with scipy.ndimage's one-axis definitions
/// (minimum_filter1d, maximum_filter1d), for images of any rank and element
/// type, under every boundary mode.
///
/// A window of size pixels along dimension `dimension` (0 is the fastest),
/// placed as scipy places it: pixel i takes the pixels from
/// i - size / 2 - origin to i + (size - 1) - size / 2 - origin, so that
/// -(size / 2) <= origin <= (size - 1) / 2 keeps pixel i inside it. The
/// output has the input's sizes and element type, and may be or overlap the
/// input (through a temporary image unless it is the input itself). Bad
/// arguments throw std::invalid_argument.
///
/// Constant mode compares the image with cval as a double and converts only
/// the winner, as scipy does: a cval beyond an integer type's range wins
/// wherever the window reaches past the border (converted as a C cast does,
/// CastFromDouble) or never. Unlike scipy, 64-bit integers are compared
/// exactly, not through double. A NaN cval with an integer image is refused.
/// NaN pixels: which of the compared values wins is not specified.

#include <cstddef>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \name One-dimensional minimum and maximum
///@{

/// The minimum over the window along dimension.
ZVNEIGHBORHOOD_OPS_EXPORT void minimumFilter1d(const ConstImageView& input,
                                               const ImageView& output, std::size_t size,
                                               std::size_t dimension, std::ptrdiff_t origin = 0,
                                               const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image minimumFilter1d(const ConstImageView& input, std::size_t size,
                                                std::size_t dimension, std::ptrdiff_t origin = 0,
                                                const FilterOptions& options = {});
/// The maximum over the same window.
ZVNEIGHBORHOOD_OPS_EXPORT void maximumFilter1d(const ConstImageView& input,
                                               const ImageView& output, std::size_t size,
                                               std::size_t dimension, std::ptrdiff_t origin = 0,
                                               const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image maximumFilter1d(const ConstImageView& input, std::size_t size,
                                                std::size_t dimension, std::ptrdiff_t origin = 0,
                                                const FilterOptions& options = {});
///@}

}  // namespace zvneighborhood::ops

#endif
