#ifndef ZVNEIGHBORHOOD_OPS_MORPHOLOGY_H
#define ZVNEIGHBORHOOD_OPS_MORPHOLOGY_H

/// \file
/// \ingroup operations
/// Grey-level morphology with scipy.ndimage's definitions, for images of any
/// rank and element type, under every boundary mode.
///
/// The footprint has the image's rank and at least one neighbor; the output
/// has the input's sizes and element type. Each operation writes a caller's
/// image or returns a new one. The caller's image may be the input itself,
/// or overlap it: the result then goes through a temporary image of the
/// output's size. Bad arguments throw std::invalid_argument; exhausted
/// memory std::bad_alloc.
///
/// Flat (footprint without values), over neighbors d of the footprint:
///
///     erosion(x)  = min over d of input(x + d)
///     dilation(x) = max over d of input(x - d)   (the reflected footprint)
///
/// computed exactly in the element type. In skip mode a pixel without any
/// neighbor inside the image gets the type's largest value (erosion) or its
/// lowest (dilation); for floating point, infinity.
///
/// Non-flat (a value s per neighbor; not for bool images): erosion takes
/// input(x + d) - s, dilation input(x - d) + s, with scipy's arithmetic: the
/// first neighbor's term is computed in double; every other term adds s
/// converted to the element type (truncated, wrapping for integers) in the
/// element type's own arithmetic (wrapping); the extreme term, compared in
/// double, is converted back as a C cast does on x86-64. Dilation's first
/// neighbor is the footprint's last, as in scipy's reflection.
///
/// NaN: which of the compared values wins is not specified.

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \name Erosion
///@{

/// The flat or non-flat erosion: min over d of input(x + d) (- s).
ZVNEIGHBORHOOD_OPS_EXPORT void greyErosion(const ConstImageView& input, const ImageView& output,
                                           const Footprint& footprint,
                                           const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image greyErosion(const ConstImageView& input, const Footprint& footprint,
                                            const FilterOptions& options = {});
///@}
/// \name Dilation
///@{

/// The flat or non-flat dilation: max over d of input(x - d) (+ s).
ZVNEIGHBORHOOD_OPS_EXPORT void greyDilation(const ConstImageView& input, const ImageView& output,
                                            const Footprint& footprint,
                                            const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image greyDilation(const ConstImageView& input,
                                             const Footprint& footprint,
                                             const FilterOptions& options = {});
///@}

// Compositions, as scipy builds them: each takes one temporary image.
// Differences wrap for integers, as numpy's subtraction does.
/// \name Opening
///@{

/// greyDilation(greyErosion(input)).
ZVNEIGHBORHOOD_OPS_EXPORT void greyOpening(const ConstImageView& input, const ImageView& output,
                                           const Footprint& footprint,
                                           const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image greyOpening(const ConstImageView& input, const Footprint& footprint,
                                            const FilterOptions& options = {});
///@}
/// \name Closing
///@{

/// greyErosion(greyDilation(input)).
ZVNEIGHBORHOOD_OPS_EXPORT void greyClosing(const ConstImageView& input, const ImageView& output,
                                           const Footprint& footprint,
                                           const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image greyClosing(const ConstImageView& input, const Footprint& footprint,
                                            const FilterOptions& options = {});
///@}
/// \name White top-hat
///@{

/// input - greyOpening(input); for bool images, exclusive or.
ZVNEIGHBORHOOD_OPS_EXPORT void whiteTopHat(const ConstImageView& input, const ImageView& output,
                                           const Footprint& footprint,
                                           const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image whiteTopHat(const ConstImageView& input, const Footprint& footprint,
                                            const FilterOptions& options = {});
///@}
/// \name Black top-hat
///@{

/// greyClosing(input) - input; for bool images, exclusive or.
ZVNEIGHBORHOOD_OPS_EXPORT void blackTopHat(const ConstImageView& input, const ImageView& output,
                                           const Footprint& footprint,
                                           const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image blackTopHat(const ConstImageView& input, const Footprint& footprint,
                                            const FilterOptions& options = {});
///@}
/// \name Gradient
///@{

/// greyDilation(input) - greyErosion(input); refused for bool images.
ZVNEIGHBORHOOD_OPS_EXPORT void morphologicalGradient(const ConstImageView& input,
                                                     const ImageView& output,
                                                     const Footprint& footprint,
                                                     const FilterOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image morphologicalGradient(const ConstImageView& input,
                                                      const Footprint& footprint,
                                                      const FilterOptions& options = {});
///@}

}  // namespace zvneighborhood::ops

#endif
