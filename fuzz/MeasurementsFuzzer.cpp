// Measurements over labels decoded from the fuzzer's bytes: rank and sizes
// (0 included), label and value element types (NaN included), labels from
// a few values (huge ones now and then), the regions (every pixel, the
// positive labels, or a listed subset), layout and thread count. Every
// family of the first pass must equal the brute-force pass over the pixels,
// the grouped positions, the medians, the histograms (of regions and of
// integer values), the distinct values and the painted image likewise; bad
// arguments throw std::invalid_argument.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/BruteForceModel.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/FeatureLabels.h"
#include "zvneighborhood/ops/ImageHistogram.h"
#include "zvneighborhood/ops/Measurements.h"
#include "zvneighborhood/ops/WindowConfigurations.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

// Decodes one case from the input bytes, runs the measurement functions on it, and compares each
// result with a plain loop over the same data. The entry point draws the element types, sizes and
// thread count, and check<L, T> draws the rest. Pixels are kept twice: as column-major vectors
// that the models read, and in StoredImage objects whose strided views the library reads. A shared
// rule, regionOf, gives the models each pixel's region. Painting must come last, because it
// overwrites the stored values that the earlier checks still need.
template <class L>
std::vector<L> anyLabels(FuzzInput& in, std::size_t count, bool huge) {
  std::vector<L> labels;
  for (std::size_t p = 0; p < count; ++p) {
    const unsigned choice = in.below(5);
    L label = static_cast<L>(choice);
    if constexpr (!std::is_same_v<L, bool> && std::is_integral_v<L>)
      if (huge && choice == 4) label = std::numeric_limits<L>::max();
    if constexpr (std::is_floating_point_v<L>)
      if (huge && choice == 4) label = std::numeric_limits<L>::quiet_NaN();
    labels.push_back(label);
  }
  return labels;
}

// values as a one-dimensional image (std::vector<bool> has no data()).
template <class T>
Image imageOf(const std::vector<T>& values) {
  Image image(ElementTypeOf<T>::value, {values.size()});
  // Copied one element at a time, which also works for std::vector<bool>, whose elements are
  // packed bits. An empty vector gives an image of size 0.
  for (std::size_t k = 0; k < values.size(); ++k) image.data<T>()[k] = values[k];
  return image;
}

// A strict order that puts NaN after every number: before(1, NaN) is true, while before(NaN, 1)
// and before(NaN, NaN) are false. Plain < is no valid order for std::sort once NaN is present, and
// it could not rank NaN for the extreme positions in check.
template <class T>
bool before(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) return a < b || (std::isnan(b) && !std::isnan(a));
  return a < b;
}

// imageExtremes against a plain loop: least and greatest, both NaN where
// any value is NaN; an empty image refused.
template <class T>
void checkExtremes(StoredImage<T>& values, const std::vector<T>& pixels, unsigned threads) {
  // Two elements: the least value goes in element 0 and the greatest in element 1.
  Image extremes(ElementTypeOf<T>::value, {2});
  if (pixels.empty()) {
    expectThrows<std::invalid_argument>([&] { imageExtremes(values.view(), extremes.view(), threads); });
    return;
  }
  imageExtremes(values.view(), extremes.view(), threads);
  T least = pixels[0], greatest = pixels[0];
  bool nan = false;
  for (const T value : pixels) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(value)) {
        nan = true;
        continue;
      }
      if (std::isnan(least)) least = greatest = value;
    }
    least = std::min(least, value);
    greatest = std::max(greatest, value);
  }
  const T* found = extremes.data<T>();
  if constexpr (std::is_floating_point_v<T>) {
    // One NaN anywhere settles the result, so least and greatest are not compared in that case.
    if (nan) {
      FUZZ_CHECK(std::isnan(found[0]) && std::isnan(found[1]));
      return;
    }
  }
  FUZZ_CHECK(found[0] == least && found[1] == greatest);
}

// windowConfigurations against each window's code read pixel by pixel,
// the image padded with unset pixels; ranks past 3 refused.
template <class T>
void checkWindowConfigurations(StoredImage<T>& values, const std::vector<T>& pixels,
                               const std::vector<std::size_t>& sizes, unsigned threads) {
  const std::size_t rank = sizes.size();
  if (rank > 3) {
    expectThrows<std::invalid_argument>([&] { windowConfigurations(values.view(), threads); });
    return;
  }
  const std::vector<std::int64_t> counts = windowConfigurations(values.view(), threads);
  // A window has 2^rank corners and its code has one bit for each, so there are 2^(2^rank) codes:
  // 4, 16 or 256 for ranks 1 to 3.
  std::vector<std::int64_t> expected(std::size_t{1} << (std::size_t{1} << rank), 0);
  std::vector<std::size_t> windows;
  // Window w spans pixels w - 1 and w, so size + 1 windows cover the padded image. Size 3 gives
  // the pairs (-1,0), (0,1), (1,2) and (2,3); size 0 gives one window that lies wholly outside.
  for (std::size_t size : sizes) windows.push_back(size + 1);
  model::forEveryPixel(windows, [&](std::size_t, const std::vector<std::int64_t>& window) {
    std::size_t code = 0;
    for (std::size_t corner = 0; corner < (std::size_t{1} << rank); ++corner) {
      std::size_t index = 0, stride = 1;
      bool inside = true;
      for (std::size_t k = 0; k < rank; ++k) {
        // Bit k of corner chooses the lower or upper pixel along dimension k. In two dimensions,
        // corner 2 is the lower one along dimension 0 and the upper one along dimension 1.
        const std::int64_t c = window[k] - 1 + static_cast<std::int64_t>(corner >> k & 1);
        inside = inside && c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
        // A subscript of -1 wraps around here, which is harmless as unsigned arithmetic; index is
        // only used when inside held for every dimension.
        index += static_cast<std::size_t>(c) * stride;
        stride *= sizes[k];
      }
      // inside has to be tested first, since index is meaningless otherwise. Only values above
      // zero count as set, so negative values and NaN leave the bit clear.
      if (inside && pixels[index] > T(0)) code |= std::size_t{1} << corner;
    }
    ++expected[code];
  });
  FUZZ_CHECK(counts == expected);
}

// labelsAtFeatures against a model: subscripts mostly inside, some one
// before or past an end; distances and the limit NaN now and then.
template <class L>
void checkLabelsAtFeatures(FuzzInput& in, StoredImage<L>& labels, const std::vector<L>& labelPixels,
                           const std::vector<std::size_t>& sizes, unsigned threads) {
  const std::size_t count = labelPixels.size(), rank = sizes.size();
  std::vector<std::int64_t> features64;
  std::vector<std::int32_t> features32;
  std::vector<double> distances;
  // Dimension is the outer loop, so the subscripts lie one whole dimension after another. This
  // matches featureSizes, whose last dimension has size rank, and the lookup features64[k * count
  // + p] below.
  for (std::size_t k = 0; k < rank; ++k)
    for (std::size_t p = 0; p < count; ++p) {
      // For size 3 this draws from -1 to 3, of which -1 and 3 are outside the image.
      const auto subscript = static_cast<std::int64_t>(in.below(static_cast<unsigned>(sizes[k]) + 2)) - 1;
      features64.push_back(subscript);
      features32.push_back(static_cast<std::int32_t>(subscript));
    }
  // Distances are multiples of a quarter from 0 to 2.75, which doubles hold exactly, so they can
  // equal a limit such as 2.5 and exercise the inclusive comparison.
  for (std::size_t p = 0; p < count; ++p)
    distances.push_back(in.below(8) == 0 ? std::nan("") : static_cast<double>(in.below(12)) / 4);
  constexpr double kLimits[] = {0.0, 1.0, 2.5, std::numeric_limits<double>::infinity()};
  const double maxDistance = in.below(8) == 0 ? std::nan("") : kLimits[in.below(4)];
  std::vector<std::size_t> featureSizes = sizes;
  featureSizes.push_back(rank);
  // The same subscripts are passed as either 64-bit or 32-bit integers; the model reads the 64-bit
  // copy in both cases.
  const bool wide = in.below(2) == 0;
  const ConstImageView features = wide ? ConstImageView(features64.data(), featureSizes)
                                       : ConstImageView(features32.data(), featureSizes);
  Image output(ElementTypeOf<L>::value, sizes);
  labelsAtFeatures(labels.view(), features, ConstImageView(distances.data(), sizes), maxDistance,
                   output.view(), threads);
  for (std::size_t p = 0; p < count; ++p) {
    // Zero is the expected label wherever the distance or a subscript rules the feature out.
    L expected = L(0);
    std::size_t index = 0, stride = 1;
    // A comparison with NaN is false, so a NaN distance rejects its pixel and a NaN limit rejects
    // all of them. An infinite limit accepts every distance that is not NaN.
    bool inside = distances[p] <= maxDistance;
    // Stops at the first subscript outside, so index is complete exactly when inside is still true
    // after the loop.
    for (std::size_t k = 0; k < rank && inside; ++k) {
      const std::int64_t c = features64[k * count + p];
      inside = c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
      index += static_cast<std::size_t>(c) * stride;
      stride *= sizes[k];
    }
    if (inside) expected = labelPixels[index];
    // A copied label may itself be NaN, which == would report as different.
    FUZZ_CHECK(model::sameValue(output.data<L>()[p], expected));
  }
}

// distinctValues (of integer labels) and integerHistogram (of integer
// values) against a set and a count of each value; no bins refused.
template <class L, class T>
void checkValueCounts(FuzzInput& in, StoredImage<L>& labels, const std::vector<L>& labelPixels,
                      StoredImage<T>& values, const std::vector<T>& valuePixels, unsigned threads) {
  if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>) {
    const Image distinct = distinctValues(labels.view());
    // Sorting brings equal labels together for std::unique, so 3, 0, 3, 1 becomes 0, 1, 3. The
    // library's result must therefore be ascending and free of repeats.
    std::vector<L> expected(labelPixels.begin(), labelPixels.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    const L* first = distinct.data<L>();
    // Comparing whole vectors checks the number of distinct values as well as the values.
    FUZZ_CHECK(std::vector<L>(first, first + distinct.view().numPixels()) == expected);
  }
  if constexpr (std::is_integral_v<T>) {
    const std::int64_t lowest = static_cast<std::int64_t>(in.below(9)) - 4;
    const std::size_t numBins = in.below(9);
    if (numBins == 0) {
      expectThrows<std::invalid_argument>([&] { integerHistogram(values.view(), lowest, numBins, threads); });
      return;
    }
    const std::vector<std::int64_t> counts = integerHistogram(values.view(), lowest, numBins, threads);
    std::vector<std::int64_t> expected(numBins, 0);
    for (const T value : valuePixels) {
      const std::int64_t bin = static_cast<std::int64_t>(value) - lowest;
      // Values outside the bins are left out rather than put in the end bins. With lowest -2 and 4
      // bins, value 1 goes in bin 3 and value 2 is not counted.
      if (bin >= 0 && bin < static_cast<std::int64_t>(numBins)) ++expected[static_cast<std::size_t>(bin)];
    }
    FUZZ_CHECK(counts == expected);
  }
}

// regionMedians and regionHistograms against each region's values sorted
// (NaN last) and counted into the edges' bins, as numpy counts them.
template <class T>
void checkRegionValues(FuzzInput& in, const Regions& regions, StoredImage<T>& values,
                       const std::vector<std::vector<double>>& valuesOf, unsigned threads) {
  const std::vector<double> medians = regionMedians(regions, values.view());
  FUZZ_CHECK(medians.size() == valuesOf.size());
  // Candidates are tried in ascending order, so the edges kept are strictly increasing. Two edges
  // are the least that form a bin, hence the fallback.
  std::vector<double> edges;
  for (const double edge : {-2.0, 0.0, 0.5, 3.0, 100.0})
    if (in.below(3)) edges.push_back(edge);
  if (edges.size() < 2) edges = {0.0, 1.0};
  const std::size_t numBins = edges.size() - 1;
  const std::vector<std::int64_t> counts = regionHistograms(regions, values.view(), edges, threads);
  // The counts are flat, with numBins entries for each region in turn.
  FUZZ_CHECK(counts.size() == valuesOf.size() * numBins);
  for (std::size_t r = 0; r < valuesOf.size(); ++r) {
    std::vector<double> sorted = valuesOf[r];
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return before<double>(a, b); });
    // Stays NaN for a region without pixels.
    double median = std::nan("");
    const std::size_t n = sorted.size();
    // An even count averages the two middle values: 1, 2, 4, 10 gives 3. NaN sorts last and still
    // counts towards n, so 1, 2, NaN gives 2 but 1, NaN gives NaN.
    if (n) median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    // NaN and infinity need cases of their own, because the difference of two equal infinities is
    // NaN and would fail the tolerance. The tolerance is relative, so a median of 0 must match
    // exactly.
    const bool close = std::isnan(median) ? std::isnan(medians[r])
                       : std::isinf(median) ? medians[r] == median
                                            : std::fabs(medians[r] - median) <= 1e-12 * std::fabs(median);
    FUZZ_CHECK(close);
    std::vector<std::int64_t> expected(numBins, 0);
    for (const double value : sorted) {
      // Written as a negation so that NaN, which fails both comparisons, is skipped along with
      // values beyond the edges.
      if (!(value >= edges.front() && value <= edges.back())) continue;
      // A value on an inner edge goes to the bin above it, while the last bin includes its upper
      // edge. With edges 0, 0.5, 3, both 0.5 and 3 land in bin 1.
      std::size_t bin = 0;
      while (bin + 1 < numBins && value >= edges[bin + 1]) ++bin;
      ++expected[bin];
    }
    for (std::size_t b = 0; b < numBins; ++b) FUZZ_CHECK(counts[r * numBins + b] == expected[b]);
  }
}

// Runs one case for label type L and value type T. Everything after the rank 0 return relies on at
// least one dimension, but a size may still be 0, leaving count 0 and every region empty.
template <class L, class T>
void check(FuzzInput& in, const std::vector<std::size_t>& sizes, unsigned threads) {
  const std::size_t count = numPixelsOf(sizes);
  const std::vector<L> labelPixels = anyLabels<L>(in, count, in.below(4) == 0);
  std::vector<T> valuePixels;
  const bool withNaN = in.below(3) == 0;
  for (std::size_t p = 0; p < count; ++p) valuePixels.push_back(anyPixel<T>(in, in.below(8) == 0, withNaN));
  // Labels and values draw their layouts separately, so their strides may differ within one case.
  StoredImage<L> labels(sizes, in.byte());
  labels.fill(labelPixels);
  StoredImage<T> values(sizes, in.byte());
  values.fill(valuePixels);
  // The listed labels: a few of 0 to 4 (and the huge one), ascending.
  std::vector<L> listed;
  // Ascending candidates keep the list sorted, and the maximum appended below exceeds them all.
  for (unsigned candidate = 0; candidate < 5; ++candidate)
    if (in.below(2)) listed.push_back(static_cast<L>(candidate));
  if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>)
    if (in.below(2)) listed.push_back(std::numeric_limits<L>::max());
  // Needed for bool, where candidates 1 to 4 all become true: false, true, true shrinks to false,
  // true.
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  // Kept in a named variable because listedView only points at its pixels, and regions is used
  // until the end of the function.
  const Image listedImage = imageOf(listed);
  const ConstImageView listedView = listedImage.view();
  const unsigned kind = in.below(3);
  if (sizes.empty()) {
    expectThrows<std::invalid_argument>([&] {
      measureRegions(Regions::positiveLabels(labels.view()), nullptr, RegionMeasures{}, threads);
    });
    return;
  }
  checkExtremes(values, valuePixels, threads);
  checkWindowConfigurations(values, valuePixels, sizes, threads);
  checkLabelsAtFeatures(in, labels, labelPixels, sizes, threads);
  checkValueCounts(in, labels, labelPixels, values, valuePixels, threads);
  const Regions regions = kind == 0   ? Regions::wholeImage(sizes)
                          : kind == 1 ? Regions::positiveLabels(labels.view())
                                      : Regions::listedLabels(labels.view(), listedView);
  // The model's region for a label, or -1 for none. With 1 and 3 listed, label 3 is region 1 and
  // label 2 has none. A NaN label belongs to a region only when the whole image is measured.
  const auto regionOf = [&](L label) -> std::int64_t {
    if (kind == 0) return 0;
    if (kind == 1) return label > L(0) ? 0 : -1;
    for (std::size_t k = 0; k < listed.size(); ++k)
      if (listed[k] == label) return static_cast<std::int64_t>(k);
    return -1;
  };
  RegionMeasures measures;
  measures.sums = measures.extremes = measures.boxes = measures.subscriptSums = true;
  const ConstImageView valueView = values.view();
  const RegionStatistics s = measureRegions(regions, &valueView, measures, threads);
  const std::size_t numRegions = regions.numRegions(), rank = sizes.size();
  FUZZ_CHECK(s.counts.size() == numRegions);
  // Position -1 marks a region with no pixels, and the library must report the same.
  std::vector<std::int64_t> counts(numRegions, 0), minAt(numRegions, -1), maxAt(numRegions, -1);
  // Starts begin at the largest integer and ends at 0, so the first pixel of a region replaces
  // both.
  std::vector<std::int64_t> starts(numRegions * rank, std::numeric_limits<std::int64_t>::max()),
      ends(numRegions * rank, 0);
  std::vector<double> subscriptSums(numRegions * rank, 0.0);
  std::vector<std::vector<double>> valuesOf(numRegions);
  model::forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    const std::int64_t region = regionOf(labelPixels[pixel]);
    if (region < 0) return;
    const auto r = static_cast<std::size_t>(region);
    ++counts[r];
    const T value = valuePixels[pixel];
    valuesOf[r].push_back(static_cast<double>(value));
    // The strict comparison keeps the first pixel visited among equals: for 5, 2, 2 the least is
    // at position 1. NaN is chosen as least only when the region holds nothing else.
    if (minAt[r] < 0 || before<T>(value, valuePixels[static_cast<std::size_t>(minAt[r])])) minAt[r] = static_cast<std::int64_t>(pixel);
    // NaN ranks above every number, so 1, NaN, 7 has its greatest at position 1.
    if (maxAt[r] < 0 || before<T>(valuePixels[static_cast<std::size_t>(maxAt[r])], value)) maxAt[r] = static_cast<std::int64_t>(pixel);
    for (std::size_t d = 0; d < rank; ++d) {
      starts[r * rank + d] = std::min(starts[r * rank + d], subscripts[d]);
      // Ends are exclusive: pixels at subscripts 2 and 4 give a box from 2 to 5.
      ends[r * rank + d] = std::max(ends[r * rank + d], subscripts[d] + 1);
      subscriptSums[r * rank + d] += static_cast<double>(subscripts[d]);
    }
  });
  for (std::size_t r = 0; r < numRegions; ++r) {
    FUZZ_CHECK(s.counts[r] == counts[r]);
    FUZZ_CHECK(s.minPositions[r] == minAt[r]);
    FUZZ_CHECK(s.maxPositions[r] == maxAt[r]);
    for (std::size_t d = 0; d < rank; ++d) {
      const std::size_t k = r * rank + d;
      // An empty region is expected to have a box of zeros, not the starting values used by the
      // model.
      FUZZ_CHECK(s.boxStarts[k] == (counts[r] ? starts[k] : 0));
      FUZZ_CHECK(s.boxEnds[k] == (counts[r] ? ends[k] : 0));
      // Exact equality is fair here, since sums of such small integers have no rounding in a
      // double.
      FUZZ_CHECK(s.subscriptSums[k] == subscriptSums[k]);
    }
  }
  checkRegionValues(in, regions, values, valuesOf, threads);
  // The grouped positions: each region's pixels in position order.
  const PixelGroups groups = groupPixels(regions);
  // Runs on across regions, because all groups share one positions array. Counts of 2, 0 and 3
  // give offsets 0, 2, 2, 5, the last being the total number of grouped pixels.
  std::size_t next = 0;
  for (std::size_t r = 0; r < numRegions; ++r) {
    FUZZ_CHECK(groups.offsets[r] == static_cast<std::int64_t>(next));
    for (std::size_t p = 0; p < count; ++p)
      if (regionOf(labelPixels[p]) == static_cast<std::int64_t>(r))
        FUZZ_CHECK(groups.positions[next++] == static_cast<std::int64_t>(p));
  }
  FUZZ_CHECK(groups.offsets[numRegions] == static_cast<std::int64_t>(next));
  // Painting: region k's pixels take painted[k], the others keep theirs.
  std::vector<T> painted;
  for (std::size_t r = 0; r < numRegions; ++r) painted.push_back(anyPixel<T>(in, false, false));
  const Image paintedImage = imageOf(painted);
  // Writes into values in place, so from here on it no longer matches valuePixels.
  paintRegions(regions, paintedImage.view(), values.view(), threads);
  std::vector<T> expected = valuePixels;
  for (std::size_t p = 0; p < count; ++p) {
    const std::int64_t region = regionOf(labelPixels[p]);
    if (region >= 0) expected[p] = painted[static_cast<std::size_t>(region)];
  }
  FUZZ_CHECK(values.holds(expected));
}

}  // namespace
}  // namespace zvneighborhood::ops

// Draws happen in a fixed order, so adding, removing or moving one changes the case that a saved
// input decodes to.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType labelType = fuzzing::anyElementType(in);
  const ElementType valueType = fuzzing::anyElementType(in);
  const std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  const unsigned threads = fuzzing::anyThreadCount(in);
  // The two arguments only carry their types, which select the instance of check to run.
  fuzzing::dispatchElementTypes(labelType, valueType, [&](auto label, auto value) {
    check<decltype(label), decltype(value)>(in, sizes, threads);
  });
  return 0;
}
