// The Euclidean distance transform: a first pass along the last dimension
// finds each pixel's nearest background pixel on its line, then one
// lower-envelope pass per further dimension, down to dimension 0, extends it
// (LowerEnvelope.h). The squared distances between passes live in the
// distances output itself (or, when only features are asked for, in a
// temporary), features in the features output: beyond the outputs, a few
// lines per worker.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceOutputs.h"
#include "src/ops/regions/distance/LowerEnvelope.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

using distance::ExactMetric;
using distance::fitsNarrowProducts;
using distance::LowerEnvelope;
using distance::Wide;
using distance::WeightedMetric;

// What every pass shares.
struct Transform {
  const ConstImageView& input;
  const ImageView& squares;    // float64, the squared distances so far
  const ImageView* distances;  // written by the last pass, or null
  const ImageView* features;   // or null
  const std::vector<double>& spacing;
  const DistanceOptions& options;
};

// A line of an image: its first element and its stride.
template <class T>
struct Line {
  T* first;
  std::ptrdiff_t stride;
  T& operator[](std::size_t x) const { return first[static_cast<std::ptrdiff_t>(x) * stride]; }
};

template <class T>
Line<T> lineOf(void* data, const std::vector<std::ptrdiff_t>& strides, const LineWalk& walk,
               std::size_t axis) {
  return {static_cast<T*>(data) + walk.offset(strides), strides[axis]};
}

// Plane k of the features (the subscripts along dimension k), a line of it.
template <class Feature>
Line<Feature> featureLine(const ImageView& features, const LineWalk& walk, std::size_t plane,
                          std::size_t axis) {
  const std::vector<std::ptrdiff_t>& strides = features.strides();
  Feature* const base = static_cast<Feature*>(features.data()) +
                        static_cast<std::ptrdiff_t>(plane) * strides.back();
  return {base + walk.offset(strides), strides[axis]};
}

template <class Metric>
void writeValues(const Transform& t, const LineWalk& walk, std::size_t axis, bool last,
                 const typename Metric::Value* value, std::size_t length) {
  if (last) {
    if (t.distances == nullptr) return;
    const Line<double> out = lineOf<double>(t.distances->data(), t.distances->strides(), walk, axis);
    if (out.stride == 1) {
      for (std::size_t x = 0; x < length; ++x) out.first[x] = std::sqrt(Metric::toStored(value[x]));
      return;
    }
    for (std::size_t x = 0; x < length; ++x) out[x] = std::sqrt(Metric::toStored(value[x]));
    return;
  }
  const Line<double> out = lineOf<double>(t.squares.data(), t.squares.strides(), walk, axis);
  for (std::size_t x = 0; x < length; ++x) out[x] = Metric::toStored(value[x]);
}

// The first pass, along axis: the nearest background pixel on each line, of
// two equally near the earlier.
template <class Metric, class In, class Feature>
void firstPass(const Transform& t, std::size_t axis, bool last) {
  using Value = typename Metric::Value;
  const std::vector<std::size_t>& sizes = t.input.sizes();
  const std::size_t length = sizes[axis];
  const std::size_t numLines = t.input.numPixels() / length;
  const Metric metric(t.spacing[axis]);
  StopCheck stop(t.options.cancellation);
  runSlabs(numLines, t.options.threads, static_cast<double>(t.input.numPixels()) / 4, stop,
           [&](std::size_t firstLine, std::size_t endLine) {
             RowBuffer<Value> value(length);
             RowBuffer<std::int64_t> nearest(length);
             const bool ownerThread = stop.inOwnerThread();
             LineWalk walk(sizes, axis, firstLine);
             for (std::size_t n = firstLine; n < endLine; ++n, walk.next()) {
               stop.checkpoint(ownerThread, length);
               const Line<const In> in{static_cast<const In*>(t.input.data()) +
                                           walk.offset(t.input.strides()),
                                       t.input.strides()[axis]};
               std::int64_t before = -1;
               for (std::size_t x = 0; x < length; ++x) {
                 if (in[x] == In(0)) before = static_cast<std::int64_t>(x);
                 nearest[x] = before;
               }
               std::int64_t after = -1;
               for (std::size_t x = length; x-- > 0;) {
                 const auto xs = static_cast<std::int64_t>(x);
                 if (nearest[x] == xs) after = xs;
                 if (after >= 0 && (nearest[x] < 0 || after - xs < xs - nearest[x]))
                   nearest[x] = after;
                 value[x] = nearest[x] < 0 ? Metric::kNone : metric.square(xs - nearest[x]);
               }
               writeValues<Metric>(t, walk, axis, last, value.data(), length);
               if (t.features == nullptr) continue;
               const Line<Feature> plane = featureLine<Feature>(*t.features, walk, axis, axis);
               for (std::size_t x = 0; x < length; ++x) plane[x] = static_cast<Feature>(nearest[x]);
             }
           });
}

// A later pass, along axis, the dimensions above it done.
template <class Metric, class Feature>
void envelopePass(const Transform& t, std::size_t axis, bool last) {
  using Value = typename Metric::Value;
  const std::vector<std::size_t>& sizes = t.input.sizes();
  const std::size_t numDims = sizes.size();
  const std::size_t length = sizes[axis];
  const std::size_t numLines = t.input.numPixels() / length;
  const Metric metric(t.spacing[axis]);
  StopCheck stop(t.options.cancellation);
  runSlabs(numLines, t.options.threads, static_cast<double>(t.input.numPixels()), stop,
           [&](std::size_t firstLine, std::size_t endLine) {
             LowerEnvelope<Metric> envelope(metric, length);
             RowBuffer<Value> g(length);
             RowBuffer<Value> value(length);
             RowBuffer<std::int64_t> best(length);
             RowBuffer<Feature> held(length);
             const bool ownerThread = stop.inOwnerThread();
             LineWalk walk(sizes, axis, firstLine);
             for (std::size_t n = firstLine; n < endLine; ++n, walk.next()) {
               stop.checkpoint(ownerThread, 4 * length);
               const Line<double> stored =
                   lineOf<double>(t.squares.data(), t.squares.strides(), walk, axis);
               for (std::size_t x = 0; x < length; ++x) g[x] = Metric::fromStored(stored[x]);
               envelope.solve(g.data(), length, value.data(), best.data());
               writeValues<Metric>(t, walk, axis, last, value.data(), length);
               if (t.features == nullptr) continue;
               for (std::size_t plane = axis + 1; plane < numDims; ++plane) {
                 const Line<Feature> subscripts = featureLine<Feature>(*t.features, walk, plane, axis);
                 for (std::size_t x = 0; x < length; ++x) held[x] = subscripts[x];
                 for (std::size_t x = 0; x < length; ++x)
                   subscripts[x] = best[x] < 0 ? Feature(-1) : held[static_cast<std::size_t>(best[x])];
               }
               const Line<Feature> own = featureLine<Feature>(*t.features, walk, axis, axis);
               for (std::size_t x = 0; x < length; ++x) own[x] = static_cast<Feature>(best[x]);
             }
           });
}

template <class Metric, class Feature>
void transform(const Transform& t) {
  const std::size_t numDims = t.input.numDims();
  dispatchElementType(t.input.type(), [&](auto tag) {
    firstPass<Metric, decltype(tag), Feature>(t, numDims - 1, numDims == 1);
  });
  for (std::size_t axis = numDims - 1; axis-- > 0;)
    envelopePass<Metric, Feature>(t, axis, axis == 0);
}

template <class Feature>
void transformWithFeatures(const Transform& t, bool unitSpacing) {
  if (!unitSpacing)
    transform<WeightedMetric, Feature>(t);
  else if (fitsNarrowProducts(t.input.sizes()))
    transform<ExactMetric<std::int64_t>, Feature>(t);
  else
    transform<ExactMetric<Wide>, Feature>(t);
}

}  // namespace

void euclideanDistanceTransform(const ConstImageView& input, const std::vector<double>& sampling,
                                const ImageView* distances, const ImageView* features,
                                const DistanceOptions& options) {
  const char* const name = "euclideanDistanceTransform";
  distance::checkOutputs(name, input, distances, ElementType::float64, features);
  const std::size_t numDims = input.numDims();
  const bool unitSpacing = distance::checkUnitSampling(name, sampling, numDims);
  if (input.numPixels() == 0) return;
  const std::vector<double> spacing = sampling.empty() ? std::vector<double>(numDims, 1.0) : sampling;
  // Where the distances are asked for, they hold the squares until the last
  // pass takes their roots; otherwise a temporary does (not needed in 1-D).
  Image temporary(ElementType::float64, distances != nullptr || numDims == 1
                                            ? std::vector<std::size_t>(numDims, 0)
                                            : input.sizes());
  const ImageView squares = distances != nullptr ? *distances : temporary.view();
  const Transform t{input, squares, distances, features, spacing, options};
  if (features != nullptr && features->type() == ElementType::int64)
    transformWithFeatures<std::int64_t>(t, unitSpacing);
  else
    transformWithFeatures<std::int32_t>(t, unitSpacing);
}

}  // namespace zvneighborhood::ops
