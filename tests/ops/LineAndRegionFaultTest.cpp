// Failed allocations inside the one-axis and separable filters, the distance
// transforms, the region-growing operations (the foresting transform and
// the peak candidates among them) and the measurements: each
// request of operator new fails in turn; the operation either completes
// with the unarmed run's result or leaves with std::bad_alloc, from worker
// threads too, and releases every block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "AllocationFaults.h"
#include "SameOrBadAlloc.h"
#include "zvneighborhood/ops/DistanceTransforms.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/LineFilters.h"
#include "zvneighborhood/ops/FeatureLabels.h"
#include "zvneighborhood/ops/ImageHistogram.h"
#include "zvneighborhood/ops/Measurements.h"
#include "zvneighborhood/ops/PeakCandidates.h"
#include "zvneighborhood/ops/PeakSpacing.h"
#include "zvneighborhood/ops/SeparableFilters.h"
#include "zvneighborhood/ops/Watershed.h"
#include "zvneighborhood/ops/WatershedIft.h"
#include "zvneighborhood/ops/WindowConfigurations.h"

namespace zvneighborhood::ops {
namespace {

// Sizes list the fastest dimension first: pixel i lies at x = i % 70 and y = i / 70. The feature
// and coordinate tables further down rely on that order.
const std::vector<std::size_t> kSizes = {70, 9};
constexpr std::size_t kPixels = 70 * 9;

// 37 shares no factor with 1000, so the 630 values are all different and below 1000: pixel 27
// holds 999 and pixel 28 wraps round to 36. With no two pixels equal, extremes and floods meet no
// plateaus.
std::vector<std::uint16_t> ramps() {
  std::vector<std::uint16_t> pixels(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) pixels[i] = static_cast<std::uint16_t>(i * 37 % 1000);
  return pixels;
}

// One filter's output over the ramps, uint16 in and float64 out.
template <class Filter>
std::vector<double> filtered(const std::vector<std::uint16_t>& pixels, Filter filter) {
  // The output is made inside the run, so each turn starts from a fresh buffer of -1 and this
  // vector's own request is among those that fail.
  std::vector<double> output(kPixels, -1);
  filter(ConstImageView(pixels.data(), kSizes), ImageView(output.data(), kSizes));
  return output;
}

TEST(LineAndRegionFaults, LineFiltersLeaveCleanlyOnEveryFailedAllocation) {
  // Inputs are built outside the lambdas handed to expectSameOrBadAlloc: their requests are not
  // under test, and every turn reads the same pixels.
  const std::vector<std::uint16_t> pixels = ramps();
  // One thread keeps the work on the caller; three bring in the case where a request fails in a
  // worker and the std::bad_alloc still has to reach the caller.
  for (unsigned threads : {1u, 3u}) {
    FilterOptions options;
    options.mode = BoundaryMode::mirror;
    options.threads = threads;
    // Each pass carries its own boundary mode, so the two passes differ both from one another and
    // from the mirror mode in the options. The first weights sum to 1, the second, a second
    // difference, to 0.
    const std::vector<LineWeights> gaussianLike = {
        {0, {0.25, 0.5, 0.25}, 0, BoundaryMode::reflect}, {1, {1, -2, 1}, 1, BoundaryMode::constant}};
    // One box of even length with a shifted origin and one of odd length, again with a mode for
    // each dimension.
    const std::vector<LineBox> boxes = {{0, 4, -1, BoundaryMode::wrap}, {1, 3, 0, BoundaryMode::nearest}};
    using Output = std::vector<double>;
    expectSameOrBadAlloc<Output>([&] {
      return filtered(pixels, [&](const ConstImageView& in, const ImageView& out) {
        correlate1d(in, out, {0.5, -1, 2}, 1, 0, options);
      });
    });
    expectSameOrBadAlloc<Output>([&] {
      return filtered(pixels, [&](const ConstImageView& in, const ImageView& out) {
        correlateSeparable(in, out, gaussianLike, options);
      });
    });
    expectSameOrBadAlloc<Output>([&] {
      return filtered(pixels, [&](const ConstImageView& in, const ImageView& out) {
        uniformFilter1d(in, out, 5, 0, 1, options);
      });
    });
    expectSameOrBadAlloc<Output>([&] {
      return filtered(pixels, [&](const ConstImageView& in, const ImageView& out) {
        uniformFilter(in, out, boxes, options);
      });
    });
    // The one-axis extremes keep the input's type; a long box takes the
    // van Herk lines.
    using Extremes = std::vector<std::uint16_t>;
    for (std::size_t size : {3u, 40u}) {
      expectSameOrBadAlloc<Extremes>([&] {
        Extremes output(kPixels, 0);
        maximumFilter1d(ConstImageView(pixels.data(), kSizes), ImageView(output.data(), kSizes), size, 0, 0,
                        options);
        return output;
      });
      expectSameOrBadAlloc<Extremes>([&] {
        // This overload returns an Image of its own, so the storage of the result is requested
        // inside the run too. The pixels are copied out while that Image is still alive, and the
        // runs are then compared by value.
        const Image result = minimumFilter1d(ConstImageView(pixels.data(), kSizes), size, 1, 0, options);
        const std::uint16_t* first = result.data<std::uint16_t>();
        return Extremes(first, first + kPixels);
      });
    }
  }
}

// Since 37 and 11 share no factor, the product is a multiple of 11 just where i is: pixels 0, 11,
// 22 up to 627 are zero, 58 of the 630, and the rest are one. The distance transforms take the
// zeros as background; the watershed test uses the same image as its mask.
std::vector<std::uint8_t> spots() {
  std::vector<std::uint8_t> pixels(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) pixels[i] = i * 37 % 11 == 0 ? 0 : 1;
  return pixels;
}

TEST(LineAndRegionFaults, DistanceTransformsLeaveCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint8_t> pixels = spots();
  const ConstImageView input(pixels.data(), kSizes);
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  using Result = std::tuple<std::vector<double>, std::vector<std::int64_t>>;
  for (unsigned threads : {1u, 3u}) {
    DistanceOptions options;
    options.threads = threads;
    // Allocates both outputs afresh for a run and hands their views to the call under test. The
    // vectors start at zero, so when a call ignores the features they stay zero in every run and
    // the comparison of the whole tuple still holds.
    const auto transform = [&](auto run) {
      Result result{std::vector<double>(kPixels), std::vector<std::int64_t>(2 * kPixels)};
      const ImageView distances(std::get<0>(result).data(), kSizes);
      // The two coordinates of a feature lie along the last, slowest dimension: the first plane of
      // 630 values holds one coordinate for every pixel, the second plane the other.
      const ImageView features(std::get<1>(result).data(), {70, 9, 2});
      run(&distances, &features);
      return result;
    };
    expectSameOrBadAlloc<Result>([&] {
      return transform([&](const ImageView* distances, const ImageView* features) {
        euclideanDistanceTransform(input, {1.0, 0.5}, distances, features, options);
      });
    });
    expectSameOrBadAlloc<Result>([&] {
      return transform([&](const ImageView* distances, const ImageView*) {
        // No spacing and no feature image: the distances alone are asked for, which is a different
        // set of requests from the call above.
        euclideanDistanceTransform(input, {}, distances, nullptr, options);
      });
    });
    expectSameOrBadAlloc<Result>([&] {
      return transform([&](const ImageView* distances, const ImageView*) {
        // A single pass called directly, so that its own requests fail without the rest of the
        // transform around it.
        euclideanDistancePass(&input, 1, 2.0, *distances, nullptr, true, options);
      });
    });
    using Chamfer = std::tuple<std::vector<std::int32_t>, std::vector<std::int64_t>>;
    expectSameOrBadAlloc<Chamfer>([&] {
      // The chamfer distances are int32, so the helper above, whose distances are double, cannot
      // serve here and the buffers are made by hand.
      Chamfer result{std::vector<std::int32_t>(kPixels), std::vector<std::int64_t>(2 * kPixels)};
      const ImageView distances(std::get<0>(result).data(), kSizes);
      const ImageView features(std::get<1>(result).data(), {70, 9, 2});
      chamferDistanceTransform(input, full, &distances, &features, options);
      return result;
    });
  }
  // The brute force compares every pixel with every background pixel: a
  // smaller image keeps the turns quick.
  const ConstImageView corner(pixels.data(), {12, 5});
  using Distances = std::vector<double>;
  // The 12 x 5 view runs over the first 60 values of the buffer rather than cutting a piece from
  // the 70-wide image. Six of them, 0, 11, 22, 33, 44 and 55, are background, so the search has
  // something to find.
  expectSameOrBadAlloc<Distances>([&] {
    Distances distances(60);
    const ImageView out(distances.data(), {12, 5});
    bruteForceDistanceTransform(corner, DistanceMetric::euclidean, {}, &out, nullptr);
    return distances;
  });
}

// Puts a label from 1 to 5 on every step-th pixel and leaves 0 elsewhere. With a step of 29 the
// labels run 1, 5, 4, 3, 2 and then repeat, so 22 markers share five labels; with a step of 3 they
// run 1, 4, 2, 5, 3.
std::vector<std::int32_t> markersEvery(std::size_t step) {
  std::vector<std::int32_t> markers(kPixels, 0);
  for (std::size_t i = 0; i < kPixels; i += step) markers[i] = static_cast<std::int32_t>(1 + i % 5);
  return markers;
}

TEST(LineAndRegionFaults, RegionGrowingLeavesCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint16_t> pixels = ramps();
  const ConstImageView image(pixels.data(), kSizes);
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  const std::vector<std::uint8_t> mask = spots();
  WatershedOptions plain;
  WatershedOptions compactMasked;
  // The options hold a view, not the pixels, so mask must outlive every run that uses them.
  compactMasked.mask = ConstImageView(mask.data(), kSizes);
  compactMasked.compactness = 0.5;
  compactMasked.watershedLine = true;
  WatershedOptions raster;
  raster.markerTies = MarkerTies::raster;
  // Threads go with a mask here but without compactness or a watershed line, so this is a fourth
  // combination and not the second one repeated on more threads.
  WatershedOptions threaded;
  threaded.mask = ConstImageView(mask.data(), kSizes);
  threaded.threads = 3;
  for (const WatershedOptions* options : {&plain, &compactMasked, &raster, &threaded}) {
    expectSameOrBadAlloc<std::vector<std::int32_t>>([&] {
      // The watershed grows the markers in place. They are made anew for each run, because a run
      // that leaves halfway would otherwise hand partly grown labels to the next.
      std::vector<std::int32_t> labels = markersEvery(29);
      watershed(image, ImageView(labels.data(), kSizes), full, *options);
      return labels;
    });
  }
  using Flags = std::vector<std::uint8_t>;
  for (ExtremumKind kind : {ExtremumKind::maxima, ExtremumKind::minima}) {
    expectSameOrBadAlloc<Flags>([&] {
      Flags flags(kPixels, 7);
      regionalExtrema(image, ImageView(flags.data(), kSizes), full, kind, ImageEdge::excluded);
      return flags;
    });
  }
  const std::uint16_t low = 100;
  const std::uint16_t high = 900;
  expectSameOrBadAlloc<Flags>([&] {
    Flags flags(kPixels, 7);
    // Position 71 is x = 1, y = 1, whose value is 2627 % 1000 = 627. That lies between the two
    // bounds, so the flood starts from a pixel inside its range.
    floodRegion(image, ImageView(flags.data(), kSizes), full, 71, &low, &high);
    return flags;
  });
}

TEST(LineAndRegionFaults, ForestingTransformAndPeaksLeaveCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint16_t> pixels = ramps();
  std::vector<std::uint8_t> grey(kPixels);
  // Folds the ramp into eight bits: pixel 7, with 259, becomes 3. Values now repeat, so the
  // transform also meets equal costs.
  for (std::size_t i = 0; i < kPixels; ++i) grey[i] = static_cast<std::uint8_t>(pixels[i] % 256);
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  expectSameOrBadAlloc<std::vector<std::int64_t>>([&] {
    const std::vector<std::int32_t> markers = markersEvery(29);
    // The markers are widened from int32 to int64 by the copy. Both vectors belong to the run, so
    // either request may be the one that fails.
    std::vector<std::int64_t> labels(markers.begin(), markers.end());
    watershedIft(ConstImageView(grey.data(), kSizes), ImageView(labels.data(), kSizes), full);
    return labels;
  });
  // The window of a 3 x 3 footprint; the maximum over it by the
  // one-axis extremes, as the Python layer builds it.
  const ConstImageView image(pixels.data(), kSizes);
  // A maximum over a square can be taken one axis at a time: first three pixels along x into
  // across, then three along y over that result. This happens once, before any allocation is made
  // to fail.
  std::vector<std::uint16_t> maximum(kPixels), across(kPixels);
  maximumFilter1d(image, ImageView(across.data(), kSizes), 3, 0, 0, {});
  maximumFilter1d(ConstImageView(across.data(), kSizes), ImageView(maximum.data(), kSizes), 3, 1, 0, {});
  const std::vector<std::int32_t> labels = markersEvery(3);
  // The loops append nine pairs, x before y, from (-1, -1) to (1, 1) with the centre included: 18
  // numbers that describe the same square as the maximum above. The two must agree, or the
  // candidates would be judged against another window.
  PeakWindow window;
  for (std::int64_t y = -1; y <= 1; ++y)
    for (std::int64_t x = -1; x <= 1; ++x) window.offsets.insert(window.offsets.end(), {x, y});
  window.borderWidths = {1, 0};
  window.floor = 50;
  using Pixels = std::vector<std::size_t>;
  // Checked once without faults: if no candidate were found, the runs below would compare empty
  // lists and prove little.
  ASSERT_FALSE(peakCandidates(image, ConstImageView(maximum.data(), kSizes), window).empty());
  for (unsigned threads : {1u, 3u}) {
    window.threads = threads;
    expectSameOrBadAlloc<Pixels>(
        [&] { return peakCandidates(image, ConstImageView(maximum.data(), kSizes), window); });
    expectSameOrBadAlloc<std::tuple<Pixels, bool>>([&] {
      const LabelPeakCandidates found =
          labelPeakCandidates(image, ConstImageView(labels.data(), kSizes), window);
      return std::tuple<Pixels, bool>(found.pixels, found.labelled);
    });
  }
  // Pairs of x and y for every seventh pixel, 90 points in all. As 70 is a multiple of 7, each row
  // has them at x = 0, 7, up to 63: seven apart along a row but only one apart down a column, so
  // there are close neighbours to thin.
  std::vector<std::int64_t> coordinates;
  for (std::size_t i = 0; i < kPixels; i += 7)
    coordinates.insert(coordinates.end(), {std::int64_t(i % 70), std::int64_t(i / 70)});
  expectSameOrBadAlloc<Pixels>(
      [&] { return thinPeaks(coordinates.data(), coordinates.size() / 2, 2, 4.0, 2.0, 1000); });
}

TEST(LineAndRegionFaults, LabelsAtFeaturesAndHistogramsLeaveCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint16_t> pixels = ramps();
  const ConstImageView image(pixels.data(), kSizes);
  const std::vector<std::int32_t> markers = markersEvery(29);
  // Each pixel's nearest feature: the marker at or before it in its row.
  std::vector<std::int32_t> features(2 * kPixels);
  std::vector<double> distances(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    // Walks back along the row until it meets a marker or column 0; the test for column 0 also
    // keeps the index from running below zero. Pixel 90 stops at marker 87, so its feature is (17,
    // 1) at distance 3. Pixel 75 meets no marker and stops at 70, which has label 0, at distance
    // 5.
    std::size_t feature = i;
    while (feature % 70 && markers[feature] == 0) --feature;
    features[2 * i] = static_cast<std::int32_t>(feature % 70);
    features[2 * i + 1] = static_cast<std::int32_t>(feature / 70);
    distances[i] = static_cast<double>(i - feature);
  }
  for (unsigned threads : {1u, 3u}) {
    expectSameOrBadAlloc<std::vector<std::int32_t>>([&] {
      std::vector<std::int32_t> output(kPixels, -1);
      // The feature coordinates are interleaved, x at 2i and y at 2i + 1, so the view needs
      // explicit strides: 2 to the next pixel in x, 2 * 70 = 140 to the next row, and 1 from x to
      // y.
      labelsAtFeatures(ConstImageView(markers.data(), kSizes),
                       ConstImageView(features.data(), ElementType::int32, {70, 9, 2}, {2, 140, 1}),
                       ConstImageView(distances.data(), kSizes), 5.0, ImageView(output.data(), kSizes),
                       threads);
      return output;
    });
    expectSameOrBadAlloc<std::vector<std::int64_t>>(
        [&] { return integerHistogram(image, 0, 1000, threads); });
    expectSameOrBadAlloc<std::vector<std::int64_t>>([&] {
      // The factor beside the edges is bins per unit of value, 4 / 1000, and has to match them:
      // 600 scales to 2.4, which is bin 2, from 500 to 750.
      return uniformHistogram(image, {0.0, 250.0, 500.0, 750.0, 1000.0}, 4.0 / 1000.0, BinPrecision::float64,
                              threads);
    });
  }
}

TEST(LineAndRegionFaults, MeasurementsLeaveCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint16_t> pixels = ramps();
  const ConstImageView values(pixels.data(), kSizes);
  const std::vector<std::int32_t> labelPixels = markersEvery(3);
  const ConstImageView labels(labelPixels.data(), kSizes);
  // A list with awkward entries: out of order, with label 1 twice and with label 9, which no pixel
  // has since the labels run from 0 to 5.
  const std::vector<std::int32_t> listedLabels = {4, 1, 9, 1};
  const ConstImageView listed(listedLabels.data(), {4});
  RegionMeasures all;
  all.sums = all.extremes = all.boxes = all.subscriptSums = all.weightedSubscriptSums = true;
  const Regions positive = Regions::positiveLabels(labels);
  std::vector<double> perRegion;
  // One value for each region, 0.5, 1.5 and so on, sized by the count the regions report, because
  // paintRegions needs exactly one value per region.
  for (std::size_t r = 0; r < positive.numRegions(); ++r) perRegion.push_back(0.5 + static_cast<double>(r));
  using Measured = std::tuple<std::vector<std::int64_t>, std::vector<double>, std::vector<std::int64_t>,
                              std::vector<std::int64_t>, std::vector<double>>;
  for (unsigned threads : {1u, 3u}) {
    expectSameOrBadAlloc<Measured>([&] {
      // The regions are built inside the run, so whatever lookup they allocate for the listed
      // labels is put through the failures together with the pass itself.
      const RegionStatistics s = measureRegions(Regions::listedLabels(labels, listed), &values, all, threads);
      return Measured(s.counts, s.sums, s.minPositions, s.boxEnds, s.weightedSubscriptSums);
    });
    expectSameOrBadAlloc<Measured>([&] {
      // Accumulators grown as the labels come.
      const RegionStatistics s = measureRegions(Regions::eachLabel(labels, 1000), &values, all, threads);
      return Measured(s.counts, s.sums, s.minPositions, s.boxEnds, s.weightedSubscriptSums);
    });
    expectSameOrBadAlloc<std::vector<std::int64_t>>([&] { return windowConfigurations(labels, threads); });
    expectSameOrBadAlloc<std::vector<double>>([&] {
      return centredSquareSums(Regions::positiveLabels(labels), values, perRegion, threads);
    });
    expectSameOrBadAlloc<std::vector<double>>([&] {
      // Two numbers for each region, one per image dimension, hence 2 * numRegions().
      return regionMoments(Regions::positiveLabels(labels), std::vector<double>(2 * positive.numRegions(), 1.5), 2, threads);
    });
    expectSameOrBadAlloc<std::vector<std::int64_t>>([&] {
      return regionHistograms(Regions::wholeImage(kSizes), values, {0, 250, 500, 1000}, threads);
    });
    expectSameOrBadAlloc<std::vector<double>>([&] {
      // Pixels of label 0 belong to no region and keep the -1 they start with, so the comparison
      // covers what was left alone as well as what was painted.
      std::vector<double> painted(kPixels, -1);
      paintRegions(Regions::positiveLabels(labels), ConstImageView(perRegion.data(), {perRegion.size()}),
                   ImageView(painted.data(), kSizes), threads);
      return painted;
    });
  }
  using Groups = std::tuple<std::vector<std::int64_t>, std::vector<std::int64_t>>;
  expectSameOrBadAlloc<Groups>([&] {
    const PixelGroups groups = groupPixels(Regions::listedLabels(labels, listed));
    return Groups(groups.offsets, groups.positions);
  });
  expectSameOrBadAlloc<std::vector<double>>(
      [&] { return regionMedians(Regions::positiveLabels(labels), values); });
  expectSameOrBadAlloc<std::vector<std::int32_t>>([&] {
    // How many values come back is known only from the result, so the length is read from its
    // view. The Image is kept in a named variable because first points into its storage.
    const Image distinct = distinctValues(labels);
    const auto* first = distinct.data<std::int32_t>();
    return std::vector<std::int32_t>(first, first + distinct.view().numPixels());
  });
}

}  // namespace
}  // namespace zvneighborhood::ops
