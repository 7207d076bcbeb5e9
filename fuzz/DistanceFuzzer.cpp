// The distance transforms decoded from the fuzzer's bytes: any rank (0
// refused), sizes (0 included), element type (NaN is not background),
// background density, unit or random spacings, layouts of the outputs and
// thread counts. The separable Euclidean transform must give the brute
// force's distances (bit for bit with unit spacing) and features at the
// distance they state; the chamfer transform under the full and the axis
// neighborhoods the brute force's chessboard and taxicab distances.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

std::vector<std::size_t> withRank(std::vector<std::size_t> sizes) {
  sizes.push_back(sizes.size());
  return sizes;
}

// The centre and its neighbors along each axis (the taxicab metric).
Neighborhood axisNeighbors(std::size_t numDims) {
  Neighborhood axes(numDims);
  for (const Neighborhood::Offsets& offsets : Neighborhood::defaultConnectivityNeighborhood(numDims).getNeighbors()) {
    std::size_t away = 0;
    for (const std::int64_t offset : offsets) away += offset != 0;
    if (away <= 1) axes.addNeighbor(offsets);
  }
  return axes;
}

template <class T>
void check(FuzzInput& in, const std::vector<std::size_t>& sizes) {
  const std::size_t total = numPixelsOf(sizes);
  const std::size_t density = 1 + in.below(8);
  std::vector<T> pixels;
  for (std::size_t p = 0; p < total; ++p)
    pixels.push_back(in.below(8) < density ? anyPixel<T>(in, in.below(4) == 0, true) : T(0));
  StoredImage<T> input(sizes, in.byte());
  input.fill(pixels);
  DistanceOptions options;
  options.threads = anyThreadCount(in);
  std::vector<double> spacing;
  if (in.below(3) == 0)
    for (std::size_t k = 0; k < sizes.size(); ++k) spacing.push_back(0.25 + in.below(16) * 0.3);
  StoredImage<double> distances(sizes, in.byte());
  StoredImage<double> reference(sizes, 0);
  if (sizes.empty()) {
    const ImageView out = distances.view();
    expectRefused([&] { euclideanDistanceTransform(input.view(), spacing, &out, nullptr, options); });
    return;
  }
  const std::vector<std::size_t> featureSizes = withRank(sizes);
  Image features(ElementType::int64, featureSizes);
  const ImageView out = distances.view();
  const ImageView referenceOut = reference.view();
  const ImageView featureOut = features.view();
  euclideanDistanceTransform(input.view(), spacing, &out, &featureOut, options);
  bruteForceDistanceTransform(input.view(), DistanceMetric::euclidean, spacing, &referenceOut, nullptr,
                              options);
  const std::int64_t* const feature = features.data<std::int64_t>();
  for (std::size_t p = 0; p < total; ++p) {
    const double expected = reference.at(p);
    const double got = distances.at(p);
    if (spacing.empty() || std::isinf(expected))
      FUZZ_CHECK(got == expected);
    else
      FUZZ_CHECK(std::abs(got - expected) <= 1e-12 * expected);
    // The feature is a background pixel at the stated distance.
    double sum = 0;
    std::size_t rest = p;
    std::size_t at = 0;
    std::size_t stride = 1;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const std::int64_t f = feature[p + k * total];
      if (std::isinf(expected)) {
        FUZZ_CHECK(f == -1);
        continue;
      }
      FUZZ_CHECK(f >= 0 && static_cast<std::size_t>(f) < sizes[k]);
      const double d = (static_cast<double>(rest % sizes[k]) - static_cast<double>(f)) *
                       (spacing.empty() ? 1.0 : spacing[k]);
      sum += d * d;
      at += static_cast<std::size_t>(f) * stride;
      stride *= sizes[k];
      rest /= sizes[k];
    }
    if (std::isinf(expected)) continue;
    FUZZ_CHECK(pixels[at] == T(0));
    FUZZ_CHECK(std::abs(std::sqrt(sum) - got) <= 1e-12 * (got + 1));
  }
  for (const bool full : {true, false}) {
    const Footprint metric(full ? Neighborhood::defaultConnectivityNeighborhood(sizes.size())
                                : axisNeighbors(sizes.size()));
    StoredImage<std::int32_t> chamfer(sizes, in.byte());
    StoredImage<std::uint32_t> exact(sizes, 0);
    const ImageView chamferOut = chamfer.view();
    const ImageView exactOut = exact.view();
    chamferDistanceTransform(input.view(), metric, &chamferOut, nullptr, options);
    bruteForceDistanceTransform(input.view(), full ? DistanceMetric::chessboard : DistanceMetric::taxicab,
                                {}, &exactOut, nullptr, options);
    for (std::size_t p = 0; p < total; ++p) {
      const std::uint32_t e = exact.at(p);
      FUZZ_CHECK(e == std::numeric_limits<std::uint32_t>::max() ? chamfer.at(p) == -1
                                                               : chamfer.at(p) == static_cast<std::int32_t>(e));
    }
  }
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType type = fuzzing::anyElementType(in);
  const std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  dispatchElementType(type, [&](auto element) { check<decltype(element)>(in, sizes); });
  return 0;
}
