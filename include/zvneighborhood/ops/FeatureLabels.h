#ifndef ZVNEIGHBORHOOD_OPS_FEATURELABELS_H
#define ZVNEIGHBORHOOD_OPS_FEATURELABELS_H
/// \file
/// \ingroup operations
/// Labels grown into the background: each pixel near enough to its feature
/// (the nearest labelled pixel, as a feature transform finds it) takes that
/// pixel's label.

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// output(x) = labels(features(x)) where distances(x) <= maxDistance, else
/// 0 (a NaN maxDistance or distance is never near enough; a feature
/// subscript outside the image, such as -1, gives 0). features is an int32
/// or int64 image of the labels' sizes followed by one dimension of
/// numDims: element (x, k) the subscript along dimension k; distances is
/// float64 of the labels' sizes; output of the labels' type and sizes, and
/// overlapping none of the inputs. threads: 1 works in the calling thread, 0
/// takes every core. cancellation, when it asks for a stop, throws
/// OperationCancelled. Bad arguments throw std::invalid_argument.
ZVNEIGHBORHOOD_OPS_EXPORT void labelsAtFeatures(const ConstImageView& labels, const ConstImageView& features,
                                                const ConstImageView& distances, double maxDistance,
                                                const ImageView& output, unsigned threads = 1,
                                                const Cancellation& cancellation = {});

}  // namespace zvneighborhood::ops

#endif
