// The Euclidean distance transform: a first pass along the last dimension
// finds each pixel's nearest background pixel on its line, then one
// lower-envelope pass per further dimension, down to dimension 0, extends it
// (LowerEnvelope.h). The squared distances between passes live in the
// distances output itself (or, when only features are asked for, in a
// temporary), features in the features output: beyond the outputs, a few
// lines per worker.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceOutputs.h"
#include "src/ops/regions/distance/DistanceRowKernels.h"
#include "src/ops/regions/distance/LowerEnvelope.h"
#include "src/ops/regions/distance/SlowAxisSweep.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

using distance::ExactMetric;
using distance::LowerEnvelope;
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

// Lines along an axis are taken kBlock at a time where they are neighbors
// along dimension 0: element x of the block's lines then lies in kBlock
// adjacent elements, so that a strided pass reads and writes whole cache
// lines and does not thrash one cache set with a power-of-two stride.
constexpr std::size_t kBlock = 8;

// Adjacent lines of an image: the first's first element, the stride along
// the lines and the step from one line to the next (along dimension 0).
template <class T>
struct Lines {
  T* first;
  std::ptrdiff_t stride;
  std::ptrdiff_t step;
  T& operator()(std::size_t line, std::size_t x) const {
    return first[static_cast<std::ptrdiff_t>(x) * stride + static_cast<std::ptrdiff_t>(line) * step];
  }
};

template <class T>
Lines<T> linesOf(void* data, const std::vector<std::ptrdiff_t>& strides, const LineWalk& walk,
                 std::size_t axis) {
  return {static_cast<T*>(data) + walk.offset(strides), strides[axis], strides[0]};
}

// Plane k of the features (the subscripts along dimension k), lines of it.
template <class Feature>
Lines<Feature> featureLines(const ImageView& features, const LineWalk& walk, std::size_t plane,
                            std::size_t axis) {
  const std::vector<std::ptrdiff_t>& strides = features.strides();
  Feature* const base = static_cast<Feature*>(features.data()) +
                        static_cast<std::ptrdiff_t>(plane) * strides.back();
  return {base + walk.offset(strides), strides[axis], strides[0]};
}

// How many lines from line n on form one block: lines along an axis other
// than 0 follow each other along dimension 0 (LineWalk's order).
std::size_t blockAt(std::size_t n, std::size_t endLine, std::size_t axis,
                    const std::vector<std::size_t>& sizes) {
  if (axis == 0) return 1;
  const std::size_t rest = std::min(sizes[0] - n % sizes[0], endLine - n);
  return std::min(kBlock, rest);
}

// Calls body(count) with count a constant where it is a whole block, so
// that the loops over a block's lines unroll.
template <class Body>
void withLineCount(std::size_t count, const Body& body) {
  if (count == kBlock)
    body(std::integral_constant<std::size_t, kBlock>());
  else
    body(count);
}

// value holds count lines of length squares one after the other.
template <class Count>
void writeValues(const Transform& t, const LineWalk& walk, std::size_t axis, bool last, const double* value,
                 std::size_t length, Count count) {
  if (last) {
    if (t.distances == nullptr) return;
    const Lines<double> out = linesOf<double>(t.distances->data(), t.distances->strides(), walk, axis);
    if (out.stride == 1 && count == 1) {
      distance::squareRootsOf(value, out.first, length);
      return;
    }
    for (std::size_t x = 0; x < length; ++x)
      for (std::size_t b = 0; b < count; ++b) out(b, x) = std::sqrt(value[b * length + x]);
    return;
  }
  const Lines<double> out = linesOf<double>(t.squares.data(), t.squares.strides(), walk, axis);
  for (std::size_t x = 0; x < length; ++x)
    for (std::size_t b = 0; b < count; ++b) out(b, x) = value[b * length + x];
}

// Writes the subscripts along axis, best (count lines), into the features.
template <class Feature, class Count>
void writeOwnSubscripts(const Transform& t, const LineWalk& walk, std::size_t axis,
                        const std::int64_t* best, std::size_t length, Count count) {
  const Lines<Feature> own = featureLines<Feature>(*t.features, walk, axis, axis);
  for (std::size_t x = 0; x < length; ++x)
    for (std::size_t b = 0; b < count; ++b) own(b, x) = static_cast<Feature>(best[b * length + x]);
}

// The first pass, along axis: the nearest background pixel on each line, of
// two equally near the earlier.
template <class Metric, class In, class Feature>
void firstPass(const Transform& t, std::size_t axis, bool last) {
  const std::vector<std::size_t>& sizes = t.input.sizes();
  const std::size_t length = sizes[axis];
  const std::size_t numLines = t.input.numPixels() / length;
  const Metric metric(t.spacing[axis]);
  StopCheck stop(t.options.cancellation);
  runSlabs(numLines, t.options.threads, static_cast<double>(t.input.numPixels()) / 4, stop,
           [&](std::size_t firstLine, std::size_t endLine) {
             RowBuffer<double> value(length * kBlock);
             RowBuffer<std::int64_t> nearest(length * kBlock);
             const bool ownerThread = stop.inOwnerThread();
             LineWalk walk(sizes, axis, firstLine);
             for (std::size_t n = firstLine; n < endLine;) {
               const std::size_t count = blockAt(n, endLine, axis, sizes);
               withLineCount(count, [&](auto lines) {
                 stop.checkpoint(ownerThread, length * lines);
                 const Lines<const In> in{static_cast<const In*>(t.input.data()) +
                                              walk.offset(t.input.strides()),
                                          t.input.strides()[axis], t.input.strides()[0]};
                 std::int64_t before[kBlock];
                 std::fill(before, before + lines, -1);
                 for (std::size_t x = 0; x < length; ++x)
                   for (std::size_t b = 0; b < lines; ++b) {
                     if (in(b, x) == In(0)) before[b] = static_cast<std::int64_t>(x);
                     nearest[b * length + x] = before[b];
                   }
                 for (std::size_t b = 0; b < lines; ++b) {
                   std::int64_t* const line = nearest.data() + b * length;
                   double* const values = value.data() + b * length;
                   std::int64_t after = -1;
                   for (std::size_t x = length; x-- > 0;) {
                     const auto xs = static_cast<std::int64_t>(x);
                     if (line[x] == xs) after = xs;
                     if (after >= 0 && (line[x] < 0 || after - xs < xs - line[x])) line[x] = after;
                     values[x] = line[x] < 0 ? distance::kNoSquare : metric.square(xs - line[x]);
                   }
                 }
                 writeValues(t, walk, axis, last, value.data(), length, lines);
                 if (t.features != nullptr)
                   writeOwnSubscripts<Feature>(t, walk, axis, nearest.data(), length, lines);
               });
               for (std::size_t b = 0; b < count; ++b) walk.next();
               n += count;
             }
           });
}

// The first pass along axis, by row sweeps where they can make it.
template <class Metric, class Feature>
void firstPassOf(const Transform& t, std::size_t axis, bool last) {
  if (t.features == nullptr && !last && distance::canSweepAlongSlowAxis(t.squares, axis)) {
    distance::sweepAlongSlowAxis(t.input, axis, t.spacing[axis], t.squares, t.options);
    return;
  }
  dispatchElementType(t.input.type(),
                      [&](auto tag) { firstPass<Metric, decltype(tag), Feature>(t, axis, last); });
}

// A bound on every squared distance of the image.
double squaresBoundOf(const std::vector<std::size_t>& sizes) {
  double bound = 0;
  for (const std::size_t size : sizes) bound += static_cast<double>(size) * static_cast<double>(size);
  return bound;
}

// What a worker needs for the lines along one axis: their envelope and a
// block of lines' buffers, made once.
template <class Metric, class Feature>
struct AxisScratch {
  AxisScratch(const Transform& t, std::size_t axis)
      : length(t.input.sizes()[axis]),
        envelope(Metric(t.spacing[axis]), length, squaresBoundOf(t.input.sizes())),
        g(length * kBlock),
        value(length * kBlock),
        best(length * kBlock),
        held(length * kBlock) {}
  std::size_t length;
  LowerEnvelope<Metric> envelope;
  RowBuffer<double> g;
  RowBuffer<double> value;
  RowBuffer<std::int64_t> best;
  RowBuffer<Feature> held;
};

// Lines firstLine to endLine - 1 along axis of a later pass, the dimensions
// above it done.
template <class Metric, class Feature>
void envelopeLines(const Transform& t, std::size_t axis, bool last, std::size_t firstLine, std::size_t endLine,
                   AxisScratch<Metric, Feature>& scratch, StopCheck& stop, bool ownerThread) {
  const std::vector<std::size_t>& sizes = t.input.sizes();
  const std::size_t numDims = sizes.size();
  const std::size_t length = sizes[axis];
  LineWalk walk(sizes, axis, firstLine);
  for (std::size_t n = firstLine; n < endLine;) {
    const std::size_t count = blockAt(n, endLine, axis, sizes);
    withLineCount(count, [&](auto lines) {
      stop.checkpoint(ownerThread, 4 * length * lines);
      const Lines<double> stored = linesOf<double>(t.squares.data(), t.squares.strides(), walk, axis);
      // A contiguous line is read where it lies; the others are gathered a
      // block at a time.
      const double* squares = stored.first;
      if (stored.stride != 1 || lines != 1) {
        for (std::size_t x = 0; x < length; ++x)
          for (std::size_t b = 0; b < lines; ++b) scratch.g[b * length + x] = stored(b, x);
        squares = scratch.g.data();
      }
      for (std::size_t b = 0; b < lines; ++b)
        scratch.envelope.solve(squares + b * length, length, scratch.value.data() + b * length,
                               t.features != nullptr ? scratch.best.data() + b * length : nullptr);
      writeValues(t, walk, axis, last, scratch.value.data(), length, lines);
      if (t.features != nullptr) {
        const std::int64_t* const best = scratch.best.data();
        for (std::size_t plane = axis + 1; plane < numDims; ++plane) {
          const Lines<Feature> subscripts = featureLines<Feature>(*t.features, walk, plane, axis);
          for (std::size_t x = 0; x < length; ++x)
            for (std::size_t b = 0; b < lines; ++b) scratch.held[b * length + x] = subscripts(b, x);
          for (std::size_t x = 0; x < length; ++x)
            for (std::size_t b = 0; b < lines; ++b) {
              const std::int64_t from = best[b * length + x];
              subscripts(b, x) = from < 0 ? Feature(-1) : scratch.held[b * length + static_cast<std::size_t>(from)];
            }
        }
        writeOwnSubscripts<Feature>(t, walk, axis, best, length, lines);
      }
    });
    for (std::size_t b = 0; b < count; ++b) walk.next();
    n += count;
  }
}

// A later pass, along axis, the dimensions above it done.
template <class Metric, class Feature>
void envelopePass(const Transform& t, std::size_t axis, bool last) {
  const std::size_t numLines = t.input.numPixels() / t.input.sizes()[axis];
  StopCheck stop(t.options.cancellation);
  runSlabs(numLines, t.options.threads, static_cast<double>(t.input.numPixels()), stop,
           [&](std::size_t firstLine, std::size_t endLine) {
             AxisScratch<Metric, Feature> scratch(t, axis);
             envelopeLines(t, axis, last, firstLine, endLine, scratch, stop, stop.inOwnerThread());
           });
}

// Slices across the last dimension a worker takes at the least for the
// passes to run slice by slice.
constexpr std::size_t kSlicesPerWorker = 2 * kSlabsPerWorker;

// The passes along every dimension but the last, down to dimension 0, a
// slice across the last at a time: they mix pixels only within a slice, so
// a worker carries its slice through all of them while it lies in its
// cache, instead of each pass reading and writing the whole image from
// memory, which the workers then share. Where the slices are too few to
// spread over the workers, pass after pass.
template <class Metric, class Feature>
void laterPasses(const Transform& t) {
  const std::vector<std::size_t>& sizes = t.input.sizes();
  const std::size_t numDims = sizes.size();
  const std::size_t numSlices = sizes.back();
  const unsigned workers = resolveThreadCount(t.options.threads);
  if (numDims < 3 || numSlices < kSlicesPerWorker * workers) {
    for (std::size_t axis = numDims - 1; axis-- > 0;) envelopePass<Metric, Feature>(t, axis, axis == 0);
    return;
  }
  const std::size_t slicePixels = t.input.numPixels() / numSlices;
  // Each worker takes the next slice free until none is left: a worker
  // that other jobs slow down holds up the pass by one slice at most.
  std::atomic<std::size_t> nextSlice{0};
  StopCheck stop(t.options.cancellation);
  runSlabs(workers, t.options.threads, static_cast<double>(t.input.numPixels() * (numDims - 1)), stop,
           [&](std::size_t, std::size_t) {
             std::vector<AxisScratch<Metric, Feature>> scratch;
             scratch.reserve(numDims - 1);
             for (std::size_t axis = 0; axis + 1 < numDims; ++axis) scratch.emplace_back(t, axis);
             const bool ownerThread = stop.inOwnerThread();
             for (std::size_t slice = nextSlice++; slice < numSlices; slice = nextSlice++)
               for (std::size_t axis = numDims - 1; axis-- > 0;) {
                 const std::size_t sliceLines = slicePixels / sizes[axis];
                 envelopeLines(t, axis, axis == 0, slice * sliceLines, (slice + 1) * sliceLines, scratch[axis],
                               stop, ownerThread);
               }
           });
}

template <class Metric, class Feature>
void transform(const Transform& t) {
  const std::size_t numDims = t.input.numDims();
  firstPassOf<Metric, Feature>(t, numDims - 1, numDims == 1);
  if (numDims > 1) laterPasses<Metric, Feature>(t);
}

// Calls run<Metric>() with the metric the spacings call for.
template <class Run>
void withMetric(bool unitSpacing, const Run& run) {
  if (!unitSpacing)
    run(WeightedMetric(1.0));
  else
    run(ExactMetric(1.0));
}

template <class Feature>
void transformWithFeatures(const Transform& t, bool unitSpacing) {
  withMetric(unitSpacing, [&](auto metric) { transform<decltype(metric), Feature>(t); });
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

void euclideanDistancePass(const ConstImageView* input, std::size_t dimension, double spacing,
                           const ImageView& squares, const ImageView* features, bool roots,
                           const DistanceOptions& options) {
  const char* const name = "euclideanDistancePass";
  const ConstImageView image = input != nullptr ? *input : ConstImageView(squares);
  if (input != nullptr) {
    distance::checkOutputs(name, *input, &squares, ElementType::float64, features);
  } else if (squares.type() != ElementType::float64 || squares.numDims() == 0) {
    throw std::invalid_argument("euclideanDistancePass: the squares are float64 of one dimension or more");
  } else if (features != nullptr) {
    distance::checkOutputs(name, image, nullptr, ElementType::float64, features);
  }
  if (dimension >= squares.numDims())
    throw std::invalid_argument("euclideanDistancePass: no such dimension");
  const bool unitSpacing = distance::checkUnitSampling(name, {spacing}, 1);
  if (squares.numPixels() == 0) return;
  const std::vector<double> spacings(squares.numDims(), spacing);
  const Transform t{image, squares, roots ? &squares : nullptr, features, spacings, options};
  const auto pass = [&](auto metric, auto feature) {
    using Metric = decltype(metric);
    using Feature = decltype(feature);
    if (input == nullptr) {
      envelopePass<Metric, Feature>(t, dimension, roots);
      return;
    }
    firstPassOf<Metric, Feature>(t, dimension, roots);
  };
  withMetric(unitSpacing, [&](auto metric) {
    if (features != nullptr && features->type() == ElementType::int64)
      pass(metric, std::int64_t());
    else
      pass(metric, std::int32_t());
  });
}

}  // namespace zvneighborhood::ops
