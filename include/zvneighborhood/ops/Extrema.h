#ifndef ZVNEIGHBORHOOD_OPS_EXTREMA_H
#define ZVNEIGHBORHOOD_OPS_EXTREMA_H

/// \file
/// \ingroup operations
/// Regional maxima and minima (plateaus beyond all their neighbours), and
/// the flood fill of a seed's plateau.

#include <cstddef>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// Which extrema regionalExtrema finds.
enum class ExtremumKind {
  maxima,  ///< Plateaus strictly above every neighbour.
  minima,  ///< Plateaus strictly below every neighbour.
};

/// \ingroup operations
/// How regionalExtrema treats plateaus at the image's edge.
enum class ImageEdge {
  /// A plateau at the edge may be an extremum, as if the image were framed
  /// by its least extreme value (the minimum for maxima): so a plateau of
  /// that value touching the frame (a footprint offset leads out) is none.
  allowed,
  /// A plateau with a pixel on the image's edge (first or last along a
  /// dimension) is none.
  excluded,
};

/// \name Regional extrema
///@{

/// Marks in flags (uint8, the image's sizes; contiguous like the image) with
/// 1 the pixels of the image's regional extrema and with 0 the others, with
/// scikit-image 0.19's local_maxima and local_minima definitions: a plateau,
/// pixels of one value joined by chains of neighbours (x and x + d, d a
/// nonzero offset of the footprint, inside the image), is an extremum when
/// no neighbour of its pixels is beyond its value. NaN pixels are never
/// extrema and never beyond another. Any element type; the image is
/// contiguous and column-major. Memory beyond flags: a byte per pixel and
/// the queue of one plateau. Bad sizes, types or layouts throw
/// std::invalid_argument; cancellation throws OperationCancelled.
ZVNEIGHBORHOOD_OPS_EXPORT void regionalExtrema(const ConstImageView& image, const ImageView& flags,
                                               const Footprint& footprint, ExtremumKind kind,
                                               ImageEdge edge = ImageEdge::allowed,
                                               const Cancellation& cancellation = {});

/// Marks in flags (uint8, 1 inside) the pixels joined to seed (a linear
/// index) by chains of neighbours under the footprint whose values lie in
/// [low, high] (low and high: one element of the image's type each), with
/// the seed itself always inside, as scikit-image 0.19's flood. The image,
/// contiguous and column-major, may be of any type; a seed outside the
/// image throws std::invalid_argument. Memory beyond flags: the queue.
ZVNEIGHBORHOOD_OPS_EXPORT void floodRegion(const ConstImageView& image, const ImageView& flags,
                                           const Footprint& footprint, std::size_t seed,
                                           const void* low, const void* high,
                                           const Cancellation& cancellation = {});
///@}

}  // namespace zvneighborhood::ops

#endif
