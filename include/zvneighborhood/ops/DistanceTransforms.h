#ifndef ZVNEIGHBORHOOD_OPS_DISTANCETRANSFORMS_H
#define ZVNEIGHBORHOOD_OPS_DISTANCETRANSFORMS_H

/// \file
/// \ingroup operations
/// Distance transforms: for every pixel of an image that is not 0 (for
/// floating point, NaN is not 0 and -0.0 is), its distance to the nearest
/// pixel that is 0 (the background), and optionally that pixel itself (the
/// feature transform). Background pixels have distance 0 and are their own
/// feature.
///
/// Features are written into an int32 or int64 image of the input's sizes
/// followed by one more dimension of size numDims: element (x, k) is the
/// subscript along dimension k of the feature of pixel x. Where no
/// background exists (an image without a 0), distances are +inf (Euclidean)
/// or -1 (chamfer) and every feature subscript is -1.
///
/// Outputs may be any layout; an output may not overlap the input or the
/// other output (std::invalid_argument). cancellation, when it asks for a
/// stop, throws OperationCancelled, the outputs then partly written. Memory
/// running out throws std::bad_alloc.

#include <cstddef>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The threads and the stop of a distance transform.
struct DistanceOptions {
  /// Workers over the lines of each pass: 1 works in the calling thread, 0
  /// takes every core but fewer where the job is small. The result does not
  /// depend on it.
  unsigned threads = 1;
  /// Polled between lines; a stop throws OperationCancelled.
  Cancellation cancellation;
};

/// \ingroup operations
/// The exact Euclidean distance transform, one lower-envelope pass along
/// each dimension over squared distances.
///
/// sampling is empty (unit spacing) or holds one positive, finite spacing
/// per dimension (else std::invalid_argument). distances (float64, the
/// input's sizes) receives the square root of the sum, from the last
/// dimension to the first, of (spacing x subscript difference)^2 in double:
/// for unit spacing the sum is exact. features, when not null, receives the
/// nearest background pixel; of several equally near, the one whose
/// subscripts are smallest, compared from dimension 0 up (for a C-ordered
/// array whose axes the caller has reversed: from its last axis). Either
/// output may be null, not both.
ZVNEIGHBORHOOD_OPS_EXPORT void euclideanDistanceTransform(const ConstImageView& input,
                                                          const std::vector<double>& sampling,
                                                          const ImageView* distances,
                                                          const ImageView* features,
                                                          const DistanceOptions& options = {});

/// \ingroup operations
/// One pass of euclideanDistanceTransform along one dimension, for callers
/// holding the image in pieces each whole along that dimension (chunked
/// arrays). squares is float64. The first pass (input not null, of
/// squares' sizes) writes into squares each pixel's squared distance along
/// dimension to the nearest background pixel on its line; a later pass
/// (input null) extends the squared distances squares holds, over the
/// dimensions done, by this one. With roots the pass writes their square
/// roots instead (the last pass). features, when not null (as
/// euclideanDistanceTransform's), receives the subscript along dimension of
/// each pixel's nearest background pixel and, in a later pass, the
/// subscripts along the dimensions done of that pixel's, taken from what it
/// holds. Passes from the last dimension down to 0, with the same spacings
/// (positive and finite, else std::invalid_argument), give
/// euclideanDistanceTransform's distances and features bit for bit. No
/// background reached: +inf and -1.
ZVNEIGHBORHOOD_OPS_EXPORT void euclideanDistancePass(const ConstImageView* input,
                                                     std::size_t dimension, double spacing,
                                                     const ImageView& squares,
                                                     const ImageView* features, bool roots,
                                                     const DistanceOptions& options = {});

/// \ingroup operations
/// The chamfer distance under a metric neighborhood: two raster passes, the
/// first in linear order (column-major) with the metric's neighbors before
/// its centre, the second in reverse order with the negated same neighbors.
/// Each step to a neighbor costs 1; a pixel takes a neighbor's distance + 1
/// when that is smaller than what it has (of equal ones, the first neighbor
/// in the metric's order), neighbors outside the image are left out.
/// distances (int32, the input's sizes) is -1 where no background is
/// reachable. The metric has the image's rank and every offset within 1 of
/// the centre (else std::invalid_argument).
ZVNEIGHBORHOOD_OPS_EXPORT void chamferDistanceTransform(const ConstImageView& input,
                                                        const Footprint& metric,
                                                        const ImageView* distances,
                                                        const ImageView* features,
                                                        const DistanceOptions& options = {});

/// \ingroup operations
/// One pass of chamferDistanceTransform's distances along one dimension, for
/// callers holding the image in pieces each whole along that dimension
/// (chunked arrays), under the axis metric or the cube (every offset within
/// 1 of the centre; the centre optional), the two metrics whose distances
/// separate by dimension (else std::invalid_argument). distances is int32.
/// The first pass (input not null, of distances' sizes) writes each pixel's
/// distance along dimension to the nearest background pixel on its line; a
/// later pass (input null) extends the distances it holds over the
/// dimensions done by this one. One pass per dimension, in any order, gives
/// chamferDistanceTransform's distances; -1 where no background is reached.
ZVNEIGHBORHOOD_OPS_EXPORT void chamferDistancePass(const ConstImageView* input, std::size_t dimension,
                                                   const Footprint& metric, const ImageView& distances,
                                                   const DistanceOptions& options = {});

/// \ingroup operations
/// The metrics of the brute-force transform.
enum class DistanceMetric {
  euclidean,  ///< The root of the sum of squared (spacing x difference).
  taxicab,    ///< The sum of the absolute differences.
  chessboard  ///< The largest absolute difference.
};

/// \ingroup operations
/// The distance transform by brute force: every pixel not of the background
/// against every background pixel that has a non-background pixel among its
/// 3^numDims neighbors, those taken in linear order (column-major); of
/// several equally near, the last in that order. distances are float64 for
/// the Euclidean metric (the sum over dimensions from the last to the first,
/// in double, as euclideanDistanceTransform's), uint32 for the others.
/// sampling (empty, or one positive, finite spacing per dimension) weighs
/// the Euclidean metric only. Where no background exists, distances are
/// +inf (Euclidean) or 2^32 - 1 and every feature subscript is -1. The
/// pixels are split among the workers; the result does not depend on their
/// count.
ZVNEIGHBORHOOD_OPS_EXPORT void bruteForceDistanceTransform(const ConstImageView& input,
                                                           DistanceMetric metric,
                                                           const std::vector<double>& sampling,
                                                           const ImageView* distances,
                                                           const ImageView* features,
                                                           const DistanceOptions& options = {});

}  // namespace zvneighborhood::ops

#endif
