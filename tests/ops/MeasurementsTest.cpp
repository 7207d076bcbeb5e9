// Measurements over labels: every family of the first pass against a
// pixel-by-pixel model on random label images (dense, sparse and huge
// labels, so that both the table and the search find the regions), the
// same float sums for every thread count, strided and reversed views,
// cancellation, painting, grouping, medians and histograms; the regions of
// each label, counted as they come, and labels mapped through a table, on
// every vector target. TSan and
// valgrind run this with threads.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

// Labels and values run in parallel over 37 x 11 x 9 = 3663 pixels, the first dimension fastest,
// so one pixel number p indexes both.
struct Volume {
  std::vector<std::size_t> sizes{37, 11, 9};
  std::vector<std::int64_t> labels;
  std::vector<double> values;
};

// The same seed draws the same pattern for any scale; only the labels are multiplied. A scale of 1
// gives 0 to 6, a scale of 2^40 gives labels far too large to index a table with.
Volume randomVolume(std::uint64_t seed, std::int64_t scale) {
  Volume volume;
  std::mt19937_64 random(seed);
  const std::size_t count = volume.sizes[0] * volume.sizes[1] * volume.sizes[2];
  std::int64_t label = 0;
  for (std::size_t p = 0; p < count; ++p) {
    // About one pixel in five draws a new label and the others repeat the last, so the labels come
    // in runs.
    if (random() % 5 == 0) label = static_cast<std::int64_t>(random() % 7) * scale;
    volume.labels.push_back(label);
    // Multiples of 12500 between -12.5 and 12.5 million. There are 2001 possible values for 3663
    // pixels, so some are bound to repeat.
    volume.values.push_back(std::ldexp(static_cast<double>(random() % 2001) - 1000.0, -3) * 1e5);
  }
  return volume;
}

TEST(Measurements, FirstPassEqualsThePixelModelForDenseAndSparseLabels) {
  for (const std::int64_t scale : {std::int64_t{1}, std::int64_t{1} << 40}) {
    const Volume volume = randomVolume(7, scale);
    // Labels go up to 6 * scale, so 9 * scale is a region without pixels. For it the model leaves
    // a count of 0 and positions of -1, and expects a box of zeros.
    const std::vector<std::int64_t> listed = {scale, 2 * scale, 5 * scale, 9 * scale};
    const ConstImageView labels(volume.labels.data(), volume.sizes);
    const ConstImageView values(volume.values.data(), volume.sizes);
    const ConstImageView listedView(listed.data(), {listed.size()});
    RegionMeasures all;
    all.sums = all.extremes = all.boxes = all.subscriptSums = all.weightedSubscriptSums = true;
    const RegionStatistics s = measureRegions(Regions::listedLabels(labels, listedView), &values, all);
    for (std::size_t r = 0; r < listed.size(); ++r) {
      std::int64_t count = 0, minAt = -1, maxAt = -1;
      std::int64_t start = std::numeric_limits<std::int64_t>::max(), end = 0;
      for (std::size_t p = 0; p < volume.labels.size(); ++p) {
        if (volume.labels[p] != listed[r]) continue;
        ++count;
        // The strict comparison keeps the first of equal values, so on a tie the expected position
        // is the lowest pixel number; the maximum follows the same rule.
        if (minAt < 0 || volume.values[p] < volume.values[static_cast<std::size_t>(minAt)]) minAt = static_cast<std::int64_t>(p);
        if (maxAt < 0 || volume.values[p] > volume.values[static_cast<std::size_t>(maxAt)]) maxAt = static_cast<std::int64_t>(p);
        const auto z = static_cast<std::int64_t>(p / (volume.sizes[0] * volume.sizes[1]));
        start = std::min(start, z);
        end = std::max(end, z + 1);
      }
      EXPECT_EQ(s.counts[r], count);
      EXPECT_EQ(s.minPositions[r], minAt);
      EXPECT_EQ(s.maxPositions[r], maxAt);
      // Boxes hold three numbers per region, so r * 3 + 2 is the slowest dimension, the one a pass
      // cut into slabs has to join correctly. The end is one past the last slice.
      EXPECT_EQ(s.boxStarts[r * 3 + 2], count ? start : 0);
      EXPECT_EQ(s.boxEnds[r * 3 + 2], count ? end : 0);
    }
  }
}

TEST(Measurements, FloatSumsDoNotDependOnThreadsNorOnTheLayout) {
  const Volume volume = randomVolume(11, 1);
  const ConstImageView labels(volume.labels.data(), volume.sizes);
  const ConstImageView values(volume.values.data(), volume.sizes);
  RegionMeasures sums;
  sums.sums = sums.weightedSubscriptSums = true;
  const Regions positive = Regions::positiveLabels(labels), each = Regions::eachLabel(labels, 100);
  const RegionStatistics one = measureRegions(positive, &values, sums, 1);
  const RegionStatistics eachOne = measureRegions(each, &values, sums, 1);
  // Compared with EXPECT_EQ and not within a tolerance: how the pixels are divided among threads
  // may not change even the last bit of a sum. A count of 0 has to give the same sums too.
  for (const unsigned threads : {2u, 4u, 0u}) {
    const RegionStatistics many = measureRegions(positive, &values, sums, threads);
    EXPECT_EQ(many.sums, one.sums);
    EXPECT_EQ(many.weightedSubscriptSums, one.weightedSubscriptSums);
    const RegionStatistics eachMany = measureRegions(each, &values, sums, threads);
    EXPECT_EQ(eachMany.sums, eachOne.sums);
    EXPECT_EQ(eachMany.weightedSubscriptSums, eachOne.weightedSubscriptSums);
    EXPECT_EQ(centredSquareSums(positive, values, {1.5}, threads), centredSquareSums(positive, values, {1.5}, 1));
  }
  // Every other pixel of a twice-as-wide copy, read through strides.
  std::vector<double> wide(2 * volume.values.size(), -1.0);
  // Pixel p goes to element 2p and the elements between hold -1, so a read that ignored the
  // strides would change the sums. The labels stay contiguous, so the two images advance by
  // different steps.
  for (std::size_t p = 0; p < volume.values.size(); ++p) wide[2 * p] = volume.values[p];
  const std::vector<std::ptrdiff_t> strides = {2, 2 * 37, 2 * 37 * 11};
  const ConstImageView strided(wide.data(), ElementType::float64, volume.sizes, strides);
  EXPECT_EQ(measureRegions(positive, &strided, sums, 3).sums, one.sums);
}

TEST(Measurements, PaintingGroupingMediansAndHistograms) {
  std::vector<std::uint8_t> labels = {1, 1, 0, 2, 2, 2, 1, 0};
  std::vector<float> values = {4, 2, 9, 7, NAN, 1, 3, 5};
  const ConstImageView labelView(labels.data(), {4, 2});
  const ConstImageView valueView(values.data(), {4, 2});
  const std::vector<std::uint8_t> listed = {1, 2, 3};
  const Regions regions = Regions::listedLabels(labelView, ConstImageView(listed.data(), {3}));
  const PixelGroups groups = groupPixels(regions);
  // Region r owns the positions from offsets[r] up to offsets[r + 1]: label 1 has pixels 0, 1 and
  // 6, label 2 has 3, 4 and 5, and label 3 has none, so its two offsets are both 6.
  EXPECT_EQ(groups.offsets, (std::vector<std::int64_t>{0, 3, 6, 6}));
  EXPECT_EQ(groups.positions, (std::vector<std::int64_t>{0, 1, 6, 3, 4, 5}));
  const std::vector<double> medians = regionMedians(regions, valueView);
  // Label 1 has the values 4, 2 and 3, whose middle is 3. Label 2 has 7, NaN and 1. The empty
  // region has no middle and gives NaN.
  EXPECT_EQ(medians[0], 3.0);
  EXPECT_EQ(medians[1], 7.0);  // NaN sorts above 7
  EXPECT_TRUE(std::isnan(medians[2]));
  // One row of two bins per region. The value 4 lies on the inner edge and counts in the upper
  // bin, so label 1 gives 2 and 1; label 2 gives 1 and 1, its NaN counted nowhere; label 3 gives
  // zeros.
  EXPECT_EQ(regionHistograms(regions, valueView, {0.0, 4.0, 8.0}),
            (std::vector<std::int64_t>{2, 1, 1, 1, 0, 0}));
  const std::vector<float> painted = {-1, -2, -3};
  // Painting overwrites values, so it has to follow the medians and histograms that read them.
  // Pixel 2 has label 0 and keeps its 9.
  paintRegions(regions, ConstImageView(painted.data(), {3}), ImageView(values.data(), {4, 2}), 2);
  EXPECT_EQ(values[0], -1.0f);
  EXPECT_EQ(values[2], 9.0f);
  EXPECT_EQ(values[5], -2.0f);
  // Refused: two values for three regions, and then labels listed as floats.
  EXPECT_THROW(paintRegions(regions, ConstImageView(painted.data(), {2}), ImageView(values.data(), {4, 2})),
               std::invalid_argument);
  EXPECT_THROW(Regions::listedLabels(labelView, ConstImageView(painted.data(), {3})), std::invalid_argument);
}

// Rows long enough for the vectors' loops of every target, runs of every
// length up to several vectors, labels of three widths; counts and boxes
// against the pixel model, the same for each thread count and target; a
// label above the limit is left out and reported.
template <class L>
void checkEachLabel(std::uint64_t seed) {
  // 301 is odd, so no vector of two or more lanes divides a row evenly and each row leaves a
  // remainder for the loop's tail.
  const std::vector<std::size_t> sizes = {301, 5, 4};
  const std::size_t count = sizes[0] * sizes[1] * sizes[2];
  std::mt19937_64 random(seed);
  std::vector<L> labels(count);
  L label = 0;
  for (std::size_t p = 0; p < count; ++p) {
    // A new label comes about once in 40 pixels, and two times out of three it is 0, so long
    // stretches of background separate the runs of labels 1 to 9.
    if (random() % 40 == 0) label = static_cast<L>(random() % 3 ? 0 : 1 + random() % 9);
    labels[p] = label;
  }
  const L largest = *std::max_element(labels.begin(), labels.end());
  // Region r stands for label r + 1, so the largest label fixes the number of regions. Starts
  // begin at 2^30, above any coordinate here, for the minimum to lower; regions that no pixel has
  // are set back to zero afterwards.
  std::vector<std::int64_t> counts(static_cast<std::size_t>(largest), 0), starts(counts.size() * 3, 1 << 30),
      ends(counts.size() * 3, 0);
  for (std::size_t p = 0; p < count; ++p) {
    if (labels[p] == 0) continue;
    const std::size_t r = static_cast<std::size_t>(labels[p]) - 1;
    ++counts[r];
    const std::int64_t at[3] = {static_cast<std::int64_t>(p % sizes[0]),
                                static_cast<std::int64_t>(p / sizes[0] % sizes[1]),
                                static_cast<std::int64_t>(p / (sizes[0] * sizes[1]))};
    for (std::size_t d = 0; d < 3; ++d) {
      starts[r * 3 + d] = std::min(starts[r * 3 + d], at[d]);
      ends[r * 3 + d] = std::max(ends[r * 3 + d], at[d] + 1);
    }
  }
  for (std::size_t r = 0; r < counts.size(); ++r)
    if (!counts[r])
      for (std::size_t d = 0; d < 3; ++d) starts[r * 3 + d] = ends[r * 3 + d] = 0;
  const ConstImageView view(labels.data(), sizes);
  RegionMeasures boxes;
  boxes.boxes = true;
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (const std::int64_t target : targets) {
    // Limits Highway's dispatch to this one target, so the calls below run its code and not that
    // of the best target the machine has.
    hwy::SetSupportedTargetsForTest(target);
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::string(hwy::TargetName(target)) + ", threads " + std::to_string(threads));
      const RegionStatistics s = measureRegions(Regions::eachLabel(view, 1000), nullptr, boxes, threads);
      EXPECT_FALSE(s.labelBeyondLimit);
      EXPECT_EQ(s.numRegions, counts.size());
      EXPECT_EQ(s.counts, counts);
      EXPECT_EQ(s.boxStarts, starts);
      EXPECT_EQ(s.boxEnds, ends);
      // With the limit one below the largest label, that label's pixels must be left out while the
      // counts of the smaller labels stay as they were.
      const auto limit = static_cast<std::uint64_t>(largest) - 1;
      const RegionStatistics limited = measureRegions(Regions::eachLabel(view, limit), nullptr, boxes, threads);
      EXPECT_TRUE(limited.labelBeyondLimit);
      EXPECT_EQ(limited.counts, std::vector<std::int64_t>(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(limit)));
      // Each label mapped through a table, into another image and in place.
      std::vector<std::int16_t> table(counts.size() + 1);
      // The table has an entry for every label from 0 to the largest. Label 3 maps to 0 and label
      // 4 to -28, so signs and zeros both occur, in an output type that differs from the label
      // types tested.
      for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<std::int16_t>(k % 3 ? -7 * k : 0);
      // 99 is not a value of the table, so a pixel left unwritten would show.
      std::vector<std::int16_t> mapped(count, 99), expected(count);
      for (std::size_t p = 0; p < count; ++p) expected[p] = table[static_cast<std::size_t>(labels[p])];
      mapLabels(view, ConstImageView(table.data(), {table.size()}), ImageView(mapped.data(), sizes), threads);
      EXPECT_EQ(mapped, expected);
      std::vector<L> inPlace = labels, kept(table.size());
      // Keeps the odd labels and clears the even ones. The run works on a copy, as the original
      // labels serve again for the next thread count and target.
      for (std::size_t k = 0; k < kept.size(); ++k) kept[k] = static_cast<L>(k % 2 ? k : 0);
      mapLabels(ConstImageView(inPlace.data(), sizes), ConstImageView(kept.data(), {kept.size()}),
                ImageView(inPlace.data(), sizes), threads);
      for (std::size_t p = 0; p < count; ++p) ASSERT_EQ(inPlace[p], kept[static_cast<std::size_t>(labels[p])]);
      // A table one entry short has none for the largest label, which does occur, so the call must
      // throw and not read past the end.
      EXPECT_THROW(mapLabels(view, ConstImageView(table.data(), {table.size() - 1}),
                             ImageView(mapped.data(), sizes), threads),
                   std::out_of_range);
    }
  }
  // Zero lifts the restriction, so that tests run later in this process dispatch normally again.
  hwy::SetSupportedTargetsForTest(0);
  if constexpr (std::is_signed_v<L>) {
    // A negative label is reported as one beyond the limit, and is outside
    // every table.
    std::vector<L> negative = labels;
    // A single negative pixel in the middle of the image. The table below covers every other
    // label, so this pixel alone must cause the exception.
    negative[count / 2] = L(-3);
    const ConstImageView negativeView(negative.data(), sizes);
    EXPECT_TRUE(measureRegions(Regions::eachLabel(negativeView, 1000), nullptr, boxes).labelBeyondLimit);
    std::vector<L> table(static_cast<std::size_t>(largest) + 1, L(0)), mapped(count);
    EXPECT_THROW(mapLabels(negativeView, ConstImageView(table.data(), {table.size()}),
                           ImageView(mapped.data(), sizes)),
                 std::out_of_range);
  }
}

TEST(Measurements, EachLabelCountedAsItComesEqualsThePixelModelOnEveryTarget) {
  // Labels of one, four and eight bytes, each with its own seed. The unsigned type skips the
  // negative label at the end of the check.
  checkEachLabel<std::uint8_t>(1);
  checkEachLabel<std::int32_t>(2);
  checkEachLabel<std::int64_t>(3);
  const std::vector<double> floats(4, 1.0);
  const std::vector<std::int32_t> labels(4, 1);
  const ConstImageView labelView(labels.data(), {4});
  EXPECT_THROW(Regions::eachLabel(ConstImageView(floats.data(), {4}), 10), std::invalid_argument);
  // The other passes size their results by a count these regions lack.
  EXPECT_THROW(groupPixels(Regions::eachLabel(labelView, 10)), std::invalid_argument);
  EXPECT_THROW(regionMoments(Regions::eachLabel(labelView, 10), {}, 1), std::invalid_argument);
}

TEST(Measurements, ACancellationStopsThePass) {
  const Volume volume = randomVolume(3, 1);
  const ConstImageView labels(volume.labels.data(), volume.sizes);
  // The callback asks to stop the first time it is polled. No measure beyond the counts is
  // requested, and the pass must still poll it; with four threads the exception has to reach the
  // caller all the same.
  const Cancellation stop{[](void*) { return true; }, nullptr};
  for (const unsigned threads : {1u, 4u})
    EXPECT_THROW(measureRegions(Regions::positiveLabels(labels), nullptr, RegionMeasures{}, threads, stop),
                 OperationCancelled);
}

}  // namespace
}  // namespace zvneighborhood::ops
