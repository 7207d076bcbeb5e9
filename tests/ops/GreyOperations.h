/*
 * Lets a test choose a grey-level operation by number and obtain both the library's image and an
 * independent one to hold it against. runGreyOperation passes the choice on to the library, which
 * writes into the caller's output view, while greyModel builds the expected morphology image by
 * nesting brute-force minima and maxima and subtracting. The weighted sums have no branch of their
 * own in greyModel, so a caller asks isWeightedSum first and takes their expected values from
 * another model.
 */
#ifndef ZVNEIGHBORHOOD_TESTS_OPS_GREYOPERATIONS_H
#define ZVNEIGHBORHOOD_TESTS_OPS_GREYOPERATIONS_H

// The grey-level operations and weighted sums by name, each with its
// brute-force model: what the random tests and the fuzzers pick from.

#include <cstddef>
#include <vector>

#include "BruteForceModel.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Morphology.h"

namespace zvneighborhood::ops {

// The order matters: the values 0 to 8 index kGreyOperationNames, and isWeightedSum takes
// everything from correlate (7) on as a weighted sum, so a new morphology operation belongs before
// correlate.
enum class GreyOperation {
  erosion,
  dilation,
  opening,
  closing,
  whiteTopHat,
  blackTopHat,
  gradient,
  correlate,
  convolve
};
inline const char* const kGreyOperationNames[] = {"erosion",  "dilation",    "opening",
                                                  "closing",  "whiteTopHat", "blackTopHat",
                                                  "gradient", "correlate",   "convolve"};

inline bool isWeightedSum(GreyOperation operation) { return operation >= GreyOperation::correlate; }

// The morphology operations (not the weighted sums) as compositions of the
// model's erosion and dilation.
template <class T>
std::vector<T> greyModel(const std::vector<T>& in, const std::vector<std::size_t>& sizes,
                         const Footprint& footprint, GreyOperation operation,
                         const FilterOptions& options) {
  // Both passes of an opening or closing go through these lambdas, so the second pass applies the
  // same mode and cval at the borders of the intermediate image.
  const auto erode = [&](const std::vector<T>& image) {
    return model::extreme(image, sizes, footprint, false, options.mode, options.cval);
  };
  const auto dilate = [&](const std::vector<T>& image) {
    return model::extreme(image, sizes, footprint, true, options.mode, options.cval);
  };
  switch (operation) {
    case GreyOperation::erosion:
      return erode(in);
    case GreyOperation::dilation:
      return dilate(in);
    case GreyOperation::opening:
      return dilate(erode(in));
    case GreyOperation::closing:
      return erode(dilate(in));
    case GreyOperation::whiteTopHat:
      return model::difference(in, dilate(erode(in)));
    case GreyOperation::blackTopHat:
      return model::difference(erode(dilate(in)), in);
    // Stands for gradient, dilation minus erosion; a weighted sum would land here too, hence the
    // check callers make beforehand.
    default:
      return model::difference(dilate(in), erode(in));
  }
}

inline void runGreyOperation(GreyOperation operation, const ConstImageView& input,
                             const ImageView& output, const Footprint& footprint,
                             const FilterOptions& options) {
  // Without a default, a value outside the enumerators leaves output untouched.
  switch (operation) {
    case GreyOperation::erosion:
      return greyErosion(input, output, footprint, options);
    case GreyOperation::dilation:
      return greyDilation(input, output, footprint, options);
    case GreyOperation::opening:
      return greyOpening(input, output, footprint, options);
    case GreyOperation::closing:
      return greyClosing(input, output, footprint, options);
    case GreyOperation::whiteTopHat:
      return whiteTopHat(input, output, footprint, options);
    case GreyOperation::blackTopHat:
      return blackTopHat(input, output, footprint, options);
    case GreyOperation::gradient:
      return morphologicalGradient(input, output, footprint, options);
    case GreyOperation::correlate:
      return correlate(input, output, footprint, options);
    case GreyOperation::convolve:
      return convolve(input, output, footprint, options);
  }
}

}  // namespace zvneighborhood::ops

#endif
