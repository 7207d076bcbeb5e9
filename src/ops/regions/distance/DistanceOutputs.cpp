/*
 * Validates the arguments of the distance transforms, throwing std::invalid_argument at the first
 * rule broken. One function compares the output views with the input in type, shape and memory;
 * the other checks the spacings and tells the caller whether the unit metric will do. Neither
 * writes to an image or keeps state.
 */
#include "src/ops/regions/distance/DistanceOutputs.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/Arguments.h"

namespace zvneighborhood::ops::distance {

void checkOutputs(const char* transform, const ConstImageView& input, const ImageView* distances,
                  ElementType distanceType, const ImageView* features) {
  const auto fail = [transform](const char* fault) {
    throw std::invalid_argument(std::string(transform) + ": " + fault);
  };
  const std::size_t numDims = input.numDims();
  if (numDims == 0) fail("the image needs at least one dimension");
  if (distances == nullptr && features == nullptr) fail("neither distances nor features asked for");
  if (distances != nullptr) {
    if (distances->type() != distanceType) fail("the distances have the wrong element type");
    if (distances->sizes() != input.sizes()) fail("the distances' sizes are not the image's");
    if (overlaps(input, *distances)) fail("the distances overlap the image");
  }
  if (features == nullptr) return;
  if (features->type() != ElementType::int32 && features->type() != ElementType::int64)
    fail("the features must be int32 or int64");
  // One plane of subscripts per dimension, on a new last axis: a 5 x 7 image needs features of
  // sizes 5, 7, 2.
  std::vector<std::size_t> expected = input.sizes();
  expected.push_back(numDims);
  if (features->sizes() != expected)
    fail("the features' sizes are not the image's followed by its rank");
  // A size of exactly 2147483647 passes, since its largest subscript is one less.
  if (features->type() == ElementType::int32)
    for (const std::size_t size : input.sizes())
      if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        fail("a size exceeds what int32 features can hold");
  if (overlaps(input, *features)) fail("the features overlap the image");
  if (distances != nullptr && overlaps(*distances, *features))
    fail("the features overlap the distances");
}

bool checkUnitSampling(const char* transform, const std::vector<double>& sampling, std::size_t numDims) {
  if (!sampling.empty() && sampling.size() != numDims)
    throw std::invalid_argument(std::string(transform) + ": sampling needs one spacing per dimension");
  bool unitSpacing = true;
  for (const double spacing : sampling) {
    // Negating the comparison also rejects NaN, for which spacing > 0 is false.
    if (!(spacing > 0) || !std::isfinite(spacing))
      throw std::invalid_argument(std::string(transform) + ": spacings must be positive and finite");
    // Keeps looping after a non-unit spacing so that later ones are still checked; empty sampling
    // leaves this true.
    unitSpacing = unitSpacing && spacing == 1;
  }
  return unitSpacing;
}

}  // namespace zvneighborhood::ops::distance
