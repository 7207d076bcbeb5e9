#ifndef ZVNEIGHBORHOOD_OPS_BINARYMORPHOLOGY_H
#define ZVNEIGHBORHOOD_OPS_BINARYMORPHOLOGY_H

/// \file
/// \ingroup operations
/// Binary morphology with scipy.ndimage's definitions, for images of any
/// rank.
///
/// The input may hold any element type (nonzero is true); the output has the
/// input's sizes and any element type, and receives 0 and 1 (a new output is
/// bool). The footprint (its values, if any, are ignored) has the image's
/// rank; it may be empty. The output may be the input itself. Bad arguments
/// throw std::invalid_argument.
///
/// One pass, over the neighbors d of the footprint, a neighbor outside the
/// image reading borderValue:
///
///     erosion(x)  = 1 when input(x + d) is true for every d
///     dilation(x) = 1 when input(x - d) is true for some d  (the reflected
///                   footprint, as scipy's dilation reflects the structure
///                   and its origin)
///
/// A pixel where mask is false keeps its input value. iterations > 1 repeats
/// the pass on its own result that many times; iterations < 1 repeats it
/// until nothing changes. When the footprint holds its centre, the repeats
/// only visit the neighbors of the pixels the previous pass changed. Without
/// the centre a pass need not shrink (or grow) the image: "until nothing
/// changes" then throws std::runtime_error if the passes fall into a cycle,
/// where scipy would loop for ever.

#include <optional>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The repeats, mask, border and threads of a binary erosion or dilation.
struct BinaryOptions {
  /// Passes: n > 1 repeats the pass n times, n < 1 until nothing changes.
  int iterations = 1;
  /// Where false, a pixel keeps its input value; of the input's sizes, any
  /// type.
  std::optional<ConstImageView> mask;
  /// What neighbors outside the image read.
  bool borderValue = false;
  /// scipy's choice between its two iteration algorithms; they give the same
  /// result, and so does this library whatever its value.
  bool bruteForce = false;
  /// Threads for full passes over the image (1: the calling thread, 0: every
  /// core); the result does not depend on it.
  unsigned threads = 1;
  /// Polled between rows and repeats; a stop throws OperationCancelled.
  Cancellation cancellation;
};

/// \name Erosion
///@{

/// 1 where input(x + d) is true for every neighbor d.
ZVNEIGHBORHOOD_OPS_EXPORT void binaryErosion(const ConstImageView& input, const ImageView& output,
                                             const Footprint& footprint,
                                             const BinaryOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryErosion(const ConstImageView& input,
                                              const Footprint& footprint,
                                              const BinaryOptions& options = {});
///@}

/// \name Dilation
///@{

/// 1 where input(x - d) is true for some neighbor d.
ZVNEIGHBORHOOD_OPS_EXPORT void binaryDilation(const ConstImageView& input, const ImageView& output,
                                              const Footprint& footprint,
                                              const BinaryOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryDilation(const ConstImageView& input,
                                               const Footprint& footprint,
                                               const BinaryOptions& options = {});
///@}

/// \name Opening
///@{

/// binaryDilation(binaryErosion(input)), both steps with the same footprint
/// and options (iterations included).
ZVNEIGHBORHOOD_OPS_EXPORT void binaryOpening(const ConstImageView& input, const ImageView& output,
                                             const Footprint& footprint,
                                             const BinaryOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryOpening(const ConstImageView& input,
                                              const Footprint& footprint,
                                              const BinaryOptions& options = {});
///@}

/// \name Closing
///@{

/// binaryErosion(binaryDilation(input)), both steps with the same footprint
/// and options (iterations included).
ZVNEIGHBORHOOD_OPS_EXPORT void binaryClosing(const ConstImageView& input, const ImageView& output,
                                             const Footprint& footprint,
                                             const BinaryOptions& options = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryClosing(const ConstImageView& input,
                                              const Footprint& footprint,
                                              const BinaryOptions& options = {});
///@}

/// \name Propagation
///@{

/// Dilation of input repeated until nothing changes, inside mask.
ZVNEIGHBORHOOD_OPS_EXPORT void binaryPropagation(const ConstImageView& input,
                                                 const ImageView& output,
                                                 const Footprint& footprint,
                                                 const std::optional<ConstImageView>& mask = {},
                                                 bool borderValue = false, unsigned threads = 1,
                                                 const Cancellation& cancellation = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryPropagation(const ConstImageView& input,
                                                  const Footprint& footprint,
                                                  const std::optional<ConstImageView>& mask = {},
                                                  bool borderValue = false, unsigned threads = 1,
                                                  const Cancellation& cancellation = {});
///@}

/// \name Hole filling
///@{

/// The input with every hole filled: the pixels that the background, grown
/// from outside the image through the false pixels under footprint, does
/// not reach are true. Under a symmetric footprint that holds its centre
/// (the usual ones) this labels the components of the false pixels, on
/// threads workers as labelComponents does; under others it grows the
/// background in the calling thread.
ZVNEIGHBORHOOD_OPS_EXPORT void binaryFillHoles(const ConstImageView& input, const ImageView& output,
                                               const Footprint& footprint, unsigned threads = 1,
                                               const Cancellation& cancellation = {});
ZVNEIGHBORHOOD_OPS_EXPORT Image binaryFillHoles(const ConstImageView& input,
                                                const Footprint& footprint, unsigned threads = 1,
                                                const Cancellation& cancellation = {});
///@}

}  // namespace zvneighborhood::ops

#endif
