#ifndef ZVNEIGHBORHOOD_OPS_RECONSTRUCTION_H
#define ZVNEIGHBORHOOD_OPS_RECONSTRUCTION_H

/// \file
/// \ingroup operations
/// Morphological reconstruction by dilation and by erosion.

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// Which way a reconstruction spreads the seed's values.
enum class ReconstructionMethod {
  dilation,  ///< Raises the seed toward the mask: seed <= mask.
  erosion,   ///< Lowers the seed toward the mask: seed >= mask.
};

/// \name Reconstruction
///@{

/// Morphological reconstruction with scikit-image's definitions: values of
/// the seed spread from each pixel x to x + d, d an offset of the footprint
/// (the centre, and any zero offset, is ignored; offsets leading outside the
/// image are left out), as far as the mask allows:
///
///     dilation: the limit of r = min(mask, max(r, max over d of r(x - d))),
///               from r = seed; each seed pixel must not exceed the mask's;
///     erosion:  the limit of r = max(mask, min(r, min over d of r(x - d))),
///               from r = seed; each seed pixel must not be below the mask's.
///
/// scikit-image's default footprint is the full neighborhood of the image's
/// rank (Neighborhood::defaultConnectivityNeighborhood), and its offset o is
/// the footprint origin o - size / 2 of Footprint::fromMask.
///
/// Seed, mask and output share sizes and element type (any, bool included);
/// the output may be the seed itself but must not overlap the mask. The
/// result holds values of the seed and the mask only, so it is exact in the
/// element type (scikit-image returns the same values as float64). A seed
/// pixel beyond its mask throws std::invalid_argument with scikit-image's
/// message, before the output is written. NaN never compares beyond another
/// value (and passes that check): a NaN seed pixel keeps NaN, never spreads
/// and blocks what would pass through it; a NaN mask pixel bounds nothing,
/// as if it were +infinity for dilation and -infinity for erosion.
///
/// Vincent's hybrid algorithm: a forward raster pass with the offsets that
/// bring values from pixels before each one, a backward pass with those from
/// after it, then a queue of the pixels that can still raise a neighbor.
/// Memory beyond the output: the queue (and contiguous copies of a mask or
/// an output that is strided).
///
/// cancellation, when it asks for a stop, throws OperationCancelled; the
/// output then holds a mixture of seed and partly spread values.
ZVNEIGHBORHOOD_OPS_EXPORT void reconstruction(const ConstImageView& seed,
                                              const ConstImageView& mask, const ImageView& output,
                                              const Footprint& footprint,
                                              ReconstructionMethod method = ReconstructionMethod::dilation,
                                              const Cancellation& cancellation = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image reconstruction(const ConstImageView& seed,
                                               const ConstImageView& mask,
                                               const Footprint& footprint,
                                               ReconstructionMethod method = ReconstructionMethod::dilation,
                                               const Cancellation& cancellation = {});
///@}

}  // namespace zvneighborhood::ops

#endif
