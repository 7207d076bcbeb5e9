// The chamfer distance transform: two raster passes over a contiguous int32
// work image with the metric's neighbors before its centre, the second over
// the image reversed (pixel N - 1 - p), whose neighbors before the centre
// are the original's after it. The core's linear traversal gives each run
// of pixels its in-bounds neighbors once. The axis metric and the cube without
// features take separable sweeps instead (SeparableChamfer.h), to the same
// distances.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceOutputs.h"
#include "src/ops/regions/distance/SeparableChamfer.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

// The metric's neighbors before its centre, in its order.
Neighborhood earlierHalf(const Footprint& metric) {
  for (const Neighborhood::Offsets& offsets : metric.offsets())
    for (const std::int64_t offset : offsets)
      if (offset < -1 || offset > 1)
        throw std::invalid_argument("chamferDistanceTransform: the metric reaches past 1");
  Neighborhood half = metric.neighborhood();
  half.removeLeadingNeighbors();
  half.removeNeighborAtOrigin();
  return half;
}

// One pass: every pixel not of the background takes the smallest distance
// + 1 of its neighbors that have one, if smaller than its own. reversed
// visits pixel N - 1 - p for p = 0, 1, ... with the offsets negated.
void pass(LinearTraversalNeighborhoodProcessor& processor, std::int32_t* distance,
          std::int64_t* feature, bool reversed, StopCheck& stop) {
  const auto last = static_cast<std::int64_t>(processor.getNumPixels()) - 1;
  const std::int64_t sign = reversed ? -1 : 1;
  processor.forEachRun([&](std::size_t runStart, std::size_t runLength, const std::int64_t* offsets,
                           std::size_t count) {
    stop.checkpoint(runLength * (count + 1));
    for (std::size_t k = 0; k < runLength; ++k) {
      const auto step = static_cast<std::int64_t>(runStart + k);
      const std::int64_t p = reversed ? last - step : step;
      std::int32_t best = distance[p];
      if (best == 0) continue;
      std::int64_t from = -1;
      for (std::size_t j = 0; j < count; ++j) {
        const std::int64_t n = p + sign * offsets[j];
        const std::int32_t through = distance[n];
        if (through < 0) continue;
        if (through + 1 < best || best < 0) {
          best = through + 1;
          from = n;
        }
      }
      distance[p] = best;
      if (feature != nullptr && from >= 0) feature[p] = feature[from];
    }
  });
}

// Whether the image's pixels lie one after the other in linear order.
bool isColumnMajor(const ImageView& image) {
  std::ptrdiff_t stride = 1;
  for (std::size_t k = 0; k < image.numDims(); ++k) {
    if (image.sizes()[k] > 1 && image.strides()[k] != stride) return false;
    stride *= static_cast<std::ptrdiff_t>(image.sizes()[k]);
  }
  return true;
}

// Writes feature (linear indices, -1 for none) as subscripts into features.
template <class Feature>
void writeFeatures(const std::vector<std::int64_t>& feature, const ImageView& features,
                   const std::vector<std::size_t>& sizes) {
  const std::size_t numDims = sizes.size();
  const std::vector<std::ptrdiff_t>& strides = features.strides();
  Feature* const base = static_cast<Feature*>(features.data());
  std::vector<std::size_t> at(numDims, 0);
  for (std::size_t p = 0; p < feature.size(); ++p) {
    std::ptrdiff_t offset = 0;
    for (std::size_t k = 0; k < numDims; ++k) offset += static_cast<std::ptrdiff_t>(at[k]) * strides[k];
    std::int64_t rest = feature[p];
    for (std::size_t k = 0; k < numDims; ++k) {
      const auto size = static_cast<std::int64_t>(sizes[k]);
      base[offset + static_cast<std::ptrdiff_t>(k) * strides[numDims]] =
          static_cast<Feature>(rest < 0 ? -1 : rest % size);
      if (rest >= 0) rest /= size;
    }
    for (std::size_t k = 0; k < numDims && ++at[k] == sizes[k]; ++k) at[k] = 0;
  }
}

}  // namespace

void chamferDistanceTransform(const ConstImageView& input, const Footprint& metric,
                              const ImageView* distances, const ImageView* features,
                              const DistanceOptions& options) {
  distance::checkOutputs("chamferDistanceTransform", input, distances, ElementType::int32, features);
  if (metric.numDims() != input.numDims())
    throw std::invalid_argument("chamferDistanceTransform: the metric's rank is not the image's");
  const Neighborhood half = earlierHalf(metric);
  const std::size_t numPixels = input.numPixels();
  if (numPixels == 0) return;
  const std::vector<std::size_t>& sizes = input.sizes();
  // The separable sweeps work in the caller's distances when these are
  // contiguous; the raster passes and other layouts in a work image.
  const distance::SeparableMetric separableMetric =
      features == nullptr ? distance::separableMetricOf(metric) : distance::SeparableMetric::none;
  const bool separable = separableMetric != distance::SeparableMetric::none;
  const bool inPlace = separable && isColumnMajor(*distances);
  Image work(ElementType::int32, inPlace ? std::vector<std::size_t>(sizes.size(), 0) : sizes);
  const ImageView workView = inPlace ? *distances : work.view();
  std::int32_t* const distance = static_cast<std::int32_t*>(workView.data());
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, std::int32_t>(input, input, workView, [](const T& v, const T&, std::int32_t& d) {
      d = v == T(0) ? 0 : -1;
    });
  });
  std::vector<std::int64_t> feature(features != nullptr ? numPixels : 0);
  for (std::size_t p = 0; p < feature.size(); ++p)
    feature[p] = distance[p] == 0 ? static_cast<std::int64_t>(p) : -1;
  std::int64_t* const featureData = features != nullptr ? feature.data() : nullptr;
  StopCheck stop(options.cancellation);
  if (separable) {
    distance::separableChamfer(distance, sizes, separableMetric, stop);
  } else {
    LinearTraversalNeighborhoodProcessor processor(half, sizes.data(), sizes.size());
    pass(processor, distance, featureData, false, stop);
    pass(processor, distance, featureData, true, stop);
  }
  if (distances != nullptr && !inPlace) {
    forEachElementOf<std::int32_t, std::int32_t, std::int32_t>(
        workView, workView, *distances,
        [](const std::int32_t& v, const std::int32_t&, std::int32_t& out) { out = v; });
  }
  if (features == nullptr) return;
  if (features->type() == ElementType::int64)
    writeFeatures<std::int64_t>(feature, *features, sizes);
  else
    writeFeatures<std::int32_t>(feature, *features, sizes);
}

}  // namespace zvneighborhood::ops
