#ifndef ZVNEIGHBORHOOD_OPS_WATERSHEDIFT_H
#define ZVNEIGHBORHOOD_OPS_WATERSHEDIFT_H

/// \file
/// \ingroup operations
/// The watershed by the image foresting transform, in scipy.ndimage's order.

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/export.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

/// Labels each pixel of image (uint8 or uint16, contiguous, column-major)
/// with the marker of least path cost, the cost of a path being its largest
/// step |value(p) - value(q)| between neighbours: labels (int64, the image's
/// sizes, contiguous) holds the markers (nonzero) and receives the labels;
/// pixels no marker reaches keep theirs (0).
///
/// The order is scipy.ndimage 1.10's: a list per cost level, served from
/// its head, lowest level first; positive markers enter at the head of
/// level 0 in linear order, negative ones at its tail; a pixel reached at a
/// cost strictly below its own moves to the head of its new level if the
/// label it takes is positive, to the tail otherwise. Neighbours are the
/// footprint's offsets in its order (zero ones ignored), inside the image
/// only; a pixel reachable at the largest step of its type is labelled.
///
/// Memory beyond the labels: 12 bytes per pixel (20 from 2^32 pixels on).
/// Bad sizes, types or layouts throw std::invalid_argument; cancellation,
/// when it asks for a stop, throws OperationCancelled with the labels partly
/// written.
ZVNEIGHBORHOOD_OPS_EXPORT void watershedIft(const ConstImageView& image, const ImageView& labels,
                                            const Footprint& footprint,
                                            const Cancellation& cancellation = {});

}  // namespace zvneighborhood::ops

#endif
