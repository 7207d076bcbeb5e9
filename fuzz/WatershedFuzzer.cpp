// The region-growing operations decoded from the fuzzer's bytes: watershed
// (any rank, sizes, footprint, element type with NaN and plateaus, markers
// of any sign, a mask or none, compactness, watershed line), regional
// extrema, flood fill and the foresting transform. Each must keep its
// invariants: watershed labels are the markers' labels or 0, markers inside
// the mask keep theirs and nothing outside it is labelled; extrema and
// flood flags are 0 or 1, the flood holds its seed and only pixels within
// its bounds; the foresting transform labels exactly the pixels a marker
// reaches through the footprint's offsets (a breadth-first model), each
// with one of the markers' labels, markers keeping theirs; the peak
// candidates are the pixels inside the borders equal to the given maximum
// and not below the floor, none where every pixel equals it; the labelled
// candidates are labelled pixels inside the borders, ascending, every one
// not below the floor where each pixel is taken; the thinned peaks are a
// greedy model's; bad arguments throw std::invalid_argument.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/PeakCandidates.h"
#include "zvneighborhood/ops/PeakSpacing.h"
#include "zvneighborhood/ops/Watershed.h"
#include "zvneighborhood/ops/WatershedIft.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

// Whether each pixel is reached from a marker (nonzero) through the
// footprint's offsets, inside the image.
std::vector<bool> reachedFromMarkers(const std::vector<std::size_t>& sizes,
                                     const std::vector<std::int64_t>& markers,
                                     const Footprint& footprint) {
  std::vector<bool> reached(markers.size());
  std::vector<std::size_t> queue;
  for (std::size_t p = 0; p < markers.size(); ++p)
    if (markers[p] != 0) {
      reached[p] = true;
      queue.push_back(p);
    }
  std::vector<std::int64_t> subscripts(sizes.size());
  for (std::size_t next = 0; next < queue.size(); ++next) {
    std::size_t rest = queue[next];
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      subscripts[k] = static_cast<std::int64_t>(rest % sizes[k]);
      rest /= sizes[k];
    }
    for (const Neighborhood::Offsets& offset : footprint.offsets()) {
      std::int64_t index = 0;
      std::int64_t stride = 1;
      for (std::size_t k = 0; k < sizes.size() && index >= 0; ++k) {
        const auto n = static_cast<std::int64_t>(sizes[k]);
        const std::int64_t c = subscripts[k] + offset[k];
        index = c < 0 || c >= n ? -1 : index + c * stride;
        stride *= n;
      }
      if (index < 0 || reached[static_cast<std::size_t>(index)]) continue;
      reached[static_cast<std::size_t>(index)] = true;
      queue.push_back(static_cast<std::size_t>(index));
    }
  }
  return reached;
}

template <class T, class Stored>
void checkForestingTransform(FuzzInput& in, const std::vector<std::size_t>& sizes,
                             const Footprint& footprint, const std::vector<Stored>& pixels,
                             bool wellFormed) {
  const std::size_t total = pixels.size();
  std::vector<std::int64_t> labels(total);
  std::set<std::int64_t> markerLabels = {0};
  for (std::size_t p = 0; p < total; ++p) {
    labels[p] = in.below(6) == 0 ? static_cast<std::int64_t>(in.integer<std::int8_t>()) : 0;
    markerLabels.insert(labels[p]);
  }
  const ConstImageView image(pixels.data(), ElementTypeOf<T>::value, sizes);
  const ImageView output(labels.data(), sizes);
  if (!wellFormed || !(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>)) {
    expectRefused([&] { watershedIft(image, output, footprint); });
    return;
  }
  const std::vector<std::int64_t> markers = labels;
  watershedIft(image, output, footprint);
  const std::vector<bool> reached = reachedFromMarkers(sizes, markers, footprint);
  for (std::size_t p = 0; p < total; ++p) {
    FUZZ_CHECK(markerLabels.count(labels[p]) == 1);
    FUZZ_CHECK((labels[p] != 0) == reached[p]);
    if (markers[p] != 0) FUZZ_CHECK(labels[p] == markers[p]);
  }
}

// peakCandidates against a model over the pixels, the maximum being the
// image with a few pixels changed.
template <class T, class Stored>
void checkPeakCandidates(FuzzInput& in, const std::vector<std::size_t>& sizes,
                         const std::vector<Stored>& pixels, bool wide, bool withNaN) {
  std::vector<Stored> maximum = pixels;
  for (Stored& value : maximum)
    if (in.below(3) == 0) value = anyPixel<T>(in, wide, withNaN);
  PeakWindow window;
  for (std::size_t k = 0; k < sizes.size(); ++k) window.borderWidths.push_back(in.below(3));
  if (in.below(2) == 0) window.floor = static_cast<double>(in.integer<std::int8_t>()) / 2;
  window.threads = anyThreadCount(in);
  const std::vector<std::size_t> found =
      peakCandidates(ConstImageView(pixels.data(), ElementTypeOf<T>::value, sizes),
                     ConstImageView(maximum.data(), ElementTypeOf<T>::value, sizes), window);
  std::vector<std::size_t> expected;
  bool flat = true;
  model::forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    const bool equal = pixels[pixel] == maximum[pixel];
    flat = flat && equal;
    bool inside = true;
    for (std::size_t k = 0; k < sizes.size(); ++k)
      inside = inside && subscripts[k] >= static_cast<std::int64_t>(window.borderWidths[k]) &&
               subscripts[k] + static_cast<std::int64_t>(window.borderWidths[k]) <
                   static_cast<std::int64_t>(sizes[k]);
    if (equal && inside && static_cast<double>(pixels[pixel]) >= window.floor)
      expected.push_back(pixel);
  });
  if (flat) expected.clear();
  FUZZ_CHECK(found == expected);
}

bool insideBorders(const std::vector<std::int64_t>& subscripts, const std::vector<std::size_t>& sizes,
                   const std::vector<std::size_t>& borderWidths) {
  for (std::size_t k = 0; k < sizes.size(); ++k)
    if (subscripts[k] < static_cast<std::int64_t>(borderWidths[k]) ||
        subscripts[k] + static_cast<std::int64_t>(borderWidths[k]) >= static_cast<std::int64_t>(sizes[k]))
      return false;
  return true;
}

// labelPeakCandidates: its candidates ascending, each a labelled pixel
// inside the borders and not below the floor; where every pixel is taken,
// exactly those.
template <class T, class Stored>
void checkLabelPeakCandidates(FuzzInput& in, const std::vector<std::size_t>& sizes,
                              const std::vector<Stored>& pixels, const std::vector<std::int32_t>& labels) {
  PeakWindow window;
  for (std::size_t k = 0; k < sizes.size(); ++k) window.borderWidths.push_back(in.below(3));
  for (unsigned count = 1 + in.below(4); count > 0; --count)
    for (std::size_t k = 0; k < sizes.size(); ++k)
      window.offsets.push_back(static_cast<std::int64_t>(in.below(3)) - 1);
  window.everyPixel = in.below(4) == 0;
  if (in.below(2) == 0) window.floor = static_cast<double>(in.integer<std::int8_t>()) / 2;
  window.threads = anyThreadCount(in);
  const LabelPeakCandidates found =
      labelPeakCandidates(ConstImageView(pixels.data(), ElementTypeOf<T>::value, sizes),
                          ConstImageView(labels.data(), sizes), window);
  FUZZ_CHECK(std::adjacent_find(found.pixels.begin(), found.pixels.end(),
                                [](std::size_t a, std::size_t b) { return a >= b; }) == found.pixels.end());
  std::vector<std::size_t> taken;
  bool labelled = false;
  std::vector<bool> candidate(pixels.size());
  model::forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    if (labels[pixel] <= 0 || !insideBorders(subscripts, sizes, window.borderWidths)) return;
    labelled = true;
    if (static_cast<double>(pixels[pixel]) >= window.floor) {
      candidate[pixel] = true;
      taken.push_back(pixel);
    }
  });
  FUZZ_CHECK(found.labelled == labelled);
  for (std::size_t pixel : found.pixels) FUZZ_CHECK(pixel < pixels.size() && candidate[pixel]);
  if (window.everyPixel) FUZZ_CHECK(found.pixels == taken);
}

// thinPeaks against the greedy rule over distinct points, at spacings half
// way between the distances that integer points can lie apart under the
// norms 1 and infinity (and no 2-norm distance is a half integer).
void checkThinPeaks(FuzzInput& in) {
  const std::size_t numDims = 1 + in.below(3);
  std::vector<std::vector<std::int64_t>> points;
  for (unsigned count = in.below(13); count > 0; --count) {
    std::vector<std::int64_t> point;
    for (std::size_t k = 0; k < numDims; ++k) point.push_back(static_cast<std::int64_t>(in.below(9)) - 4);
    if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }
  constexpr double kNorms[] = {1.0, 2.0, 3.0, std::numeric_limits<double>::infinity()};
  const double pNorm = kNorms[in.below(4)];
  const double spacing = 1.5 + in.below(4);
  const std::size_t maxOut = in.below(4) == 0 ? in.below(4) : points.size();
  std::vector<std::int64_t> coordinates;
  for (const auto& point : points) coordinates.insert(coordinates.end(), point.begin(), point.end());
  const std::vector<std::size_t> kept =
      thinPeaks(coordinates.data(), points.size(), numDims, spacing, pNorm, maxOut);
  std::vector<std::size_t> expected;
  for (std::size_t row = 0; row < points.size() && expected.size() < maxOut; ++row) {
    bool near = false;
    for (std::size_t before : expected) {
      double distance = 0;
      for (std::size_t k = 0; k < numDims; ++k) {
        const double step = std::fabs(static_cast<double>(points[row][k] - points[before][k]));
        distance = std::isinf(pNorm) ? std::max(distance, step) : distance + std::pow(step, pNorm);
      }
      if (!std::isinf(pNorm)) distance = std::pow(distance, 1.0 / pNorm);
      near = near || distance < spacing;
    }
    if (!near) expected.push_back(row);
  }
  FUZZ_CHECK(kept == expected);
}

template <class T>
void check(FuzzInput& in, const std::vector<std::size_t>& sizes, const Footprint& footprint) {
  const std::size_t total = numPixelsOf(sizes);
  // bool pixels are held as bytes, which a vector of bool cannot lend.
  using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
  const bool wide = in.below(4) == 0;
  const bool withNaN = in.below(3) == 0;
  std::vector<Stored> pixels;
  for (std::size_t p = 0; p < total; ++p) pixels.push_back(anyPixel<T>(in, wide, withNaN));
  std::vector<std::int32_t> labels(total);
  std::vector<std::uint8_t> mask(total);
  std::set<std::int32_t> markerLabels = {0};
  for (std::size_t p = 0; p < total; ++p) {
    labels[p] = in.below(5) == 0 ? static_cast<std::int32_t>(in.below(7)) - 3 : 0;
    mask[p] = in.below(6) != 0;
    markerLabels.insert(labels[p]);
  }
  const ConstImageView image(pixels.data(), ElementTypeOf<T>::value, sizes);
  WatershedOptions options;
  const bool masked = in.below(2) == 0;
  if (masked) options.mask = ConstImageView(mask.data(), sizes);
  options.compactness = in.below(4) == 0 ? 0.5 : 0.0;
  options.watershedLine = in.below(3) == 0;
  const std::vector<std::int32_t> markers = labels;
  const bool wellFormed = !sizes.empty() && footprint.numDims() == sizes.size();
  checkForestingTransform<T>(in, sizes, footprint, pixels, wellFormed);
  if (!sizes.empty()) {
    checkPeakCandidates<T>(in, sizes, pixels, wide, withNaN);
    checkLabelPeakCandidates<T>(in, sizes, pixels, labels);
  }
  checkThinPeaks(in);
  if (!wellFormed) {
    expectRefused([&] { watershed(image, ImageView(labels.data(), sizes), footprint, options); });
    return;
  }
  watershed(image, ImageView(labels.data(), sizes), footprint, options);
  for (std::size_t p = 0; p < total; ++p) {
    FUZZ_CHECK(markerLabels.count(labels[p]) == 1);
    if (masked && !mask[p]) FUZZ_CHECK(labels[p] == 0);
    if (markers[p] != 0 && (!masked || mask[p])) FUZZ_CHECK(labels[p] == markers[p]);
  }
  std::vector<std::uint8_t> flags(total, 7);
  regionalExtrema(image, ImageView(flags.data(), sizes), footprint,
                  in.below(2) ? ExtremumKind::maxima : ExtremumKind::minima,
                  in.below(2) ? ImageEdge::allowed : ImageEdge::excluded);
  for (std::uint8_t flag : flags) FUZZ_CHECK(flag <= 1);
  if (total == 0) return;
  const std::size_t seed = in.integer<std::uint32_t>() % total;
  const Stored low = pixels[in.integer<std::uint32_t>() % total];
  const Stored high = pixels[in.integer<std::uint32_t>() % total];
  floodRegion(image, ImageView(flags.data(), sizes), footprint, seed, &low, &high);
  FUZZ_CHECK(flags[seed] == 1);
  for (std::size_t p = 0; p < total; ++p)
    FUZZ_CHECK(flags[p] <= 1 && (!flags[p] || p == seed || (low <= pixels[p] && pixels[p] <= high)));
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType type = fuzzing::anyElementType(in);
  const std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  const std::optional<Footprint> footprint =
      fuzzing::anyFootprint(in, sizes.size(), fuzzing::FootprintValues::none);
  if (!footprint) return 0;
  dispatchElementType(type, [&](auto element) { check<decltype(element)>(in, sizes, *footprint); });
  return 0;
}
