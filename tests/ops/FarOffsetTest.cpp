// Footprint offsets that reach far past the image, up to 2^63 - 1: every
// operation gives the brute-force model's image, under every boundary
// mode, in time and memory bounded by the image. The models step through
// reflections one at a time, so a reach in the billions is given to them as
// its twin: the offset with the same remainder modulo a period common to
// wrap, reflect and mirror, and as far outside, which every mode maps the
// same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BinaryOperations.h"
#include "GreyOperations.h"
#include "LabellingModel.h"
#include "RankModel.h"
#include "ReconstructionModel.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

using Random = std::mt19937_64;
using Offsets = Neighborhood::Offsets;

constexpr std::int64_t kFarthest = std::numeric_limits<std::int64_t>::max();
const BoundaryMode kModes[] = {BoundaryMode::skip,    BoundaryMode::constant, BoundaryMode::reflect,
                               BoundaryMode::nearest, BoundaryMode::mirror,   BoundaryMode::wrap};

std::int64_t uniform(Random& random, std::int64_t low, std::int64_t high) {
  return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// An offset of a footprint along a dimension of size n: near, moderately
// far (which the models take as it is) or near the int64 limits.
std::int64_t randomOffset(Random& random, std::int64_t n) {
  switch (uniform(random, 0, 2)) {
    case 0:
      return uniform(random, -2, 2);
    case 1:
      return uniform(random, -12 * n, 12 * n);
    default:
      return (uniform(random, 0, 1) ? 1 : -1) * (kFarthest - uniform(random, 0, 3));
  }
}

// The offset the models are given: offset itself up to 12n, else the one
// in [2L, 3L) of the same sign and remainder, L a multiple of n, 2n and
// 2n - 2.
std::int64_t twinOf(std::int64_t offset, std::int64_t n) {
  if (offset >= -12 * n && offset <= 12 * n) return offset;
  const std::int64_t period = std::lcm(2 * n, std::max<std::int64_t>(2 * n - 2, 1));
  const std::int64_t reach = offset < 0 ? -offset : offset;
  const std::int64_t twin = reach % period + 2 * period;
  return offset < 0 ? -twin : twin;
}

struct FarCase {
  std::vector<std::size_t> sizes;
  std::vector<Offsets> offsets;  // what the library gets
  std::vector<Offsets> twins;    // what the models get
  std::string description;
};

// 1 to 3 dimensions of sizes 1 to 5 and 1 to 6 neighbors; symmetric asks
// for the negation of each offset too (labelling wants it).
FarCase randomCase(Random& random, bool symmetric) {
  FarCase c;
  const auto numDims = static_cast<std::size_t>(uniform(random, 1, 3));
  c.description = "sizes";
  for (std::size_t k = 0; k < numDims; ++k) {
    c.sizes.push_back(static_cast<std::size_t>(uniform(random, 1, 5)));
    c.description += " " + std::to_string(c.sizes.back());
  }
  const std::int64_t count = uniform(random, 1, 6);
  for (std::int64_t j = 0; j < count; ++j) {
    Offsets offset(numDims), twin(numDims);
    for (std::size_t k = 0; k < numDims; ++k) {
      const auto n = static_cast<std::int64_t>(c.sizes[k]);
      offset[k] = randomOffset(random, n);
      twin[k] = twinOf(offset[k], n);
    }
    c.offsets.push_back(offset);
    c.twins.push_back(twin);
    if (symmetric) {
      for (std::size_t k = 0; k < numDims; ++k) {
        offset[k] = -offset[k];
        twin[k] = -twin[k];
      }
      c.offsets.push_back(offset);
      c.twins.push_back(twin);
    }
  }
  c.description += ", offsets";
  for (const Offsets& offset : c.offsets) {
    c.description += " (";
    for (std::int64_t o : offset) c.description += std::to_string(o) + " ";
    c.description += ")";
  }
  return c;
}

Footprint footprintOf(const std::vector<Offsets>& offsets, std::size_t numDims,
                      const std::vector<double>& values = {}) {
  Neighborhood neighborhood(numDims);
  for (const Offsets& offset : offsets) neighborhood.addNeighbor(offset);
  return values.empty() ? Footprint(neighborhood) : Footprint(neighborhood, values);
}

std::size_t pixelsOf(const std::vector<std::size_t>& sizes) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  return total;
}

template <class T>
std::vector<T> randomPixels(Random& random, std::size_t count, int levels) {
  std::vector<T> pixels(count);
  for (T& pixel : pixels) pixel = static_cast<T>(uniform(random, 0, levels - 1));
  return pixels;
}

TEST(FarOffsets, GreyOperationsAndSumsMatchTheModelUnderEveryMode) {
  Random random(1616);
  for (int round = 0; round < 1200; ++round) {
    const FarCase c = randomCase(random, false);
    const std::size_t numDims = c.sizes.size();
    const auto operation = static_cast<GreyOperation>(uniform(random, 0, 8));
    std::vector<double> values;
    if (isWeightedSum(operation) || uniform(random, 0, 1))
      for (std::size_t j = 0; j < c.offsets.size(); ++j)
        values.push_back(static_cast<double>(uniform(random, -6, 6)));
    const Footprint footprint = footprintOf(c.offsets, numDims, values);
    const Footprint twin = footprintOf(c.twins, numDims, values);
    FilterOptions options;
    options.mode = kModes[uniform(random, 0, 5)];
    options.cval = 3;
    const std::vector<std::int16_t> pixels = randomPixels<std::int16_t>(random, pixelsOf(c.sizes), 50);
    const std::string description = c.description + ", " +
                                    kGreyOperationNames[static_cast<int>(operation)] + ", mode " +
                                    std::to_string(static_cast<int>(options.mode));
    const ConstImageView input(pixels.data(), c.sizes);
    if (isWeightedSum(operation)) {
      const std::vector<double> expected = model::weightedSum<std::int16_t, double>(
          pixels, c.sizes, twin, operation == GreyOperation::convolve, options.mode, options.cval);
      std::vector<double> output(pixels.size());
      runGreyOperation(operation, input, ImageView(output.data(), c.sizes), footprint, options);
      ASSERT_EQ(output, expected) << description;
    } else {
      const std::vector<std::int16_t> expected = greyModel(pixels, c.sizes, twin, operation, options);
      std::vector<std::int16_t> output(pixels.size());
      runGreyOperation(operation, input, ImageView(output.data(), c.sizes), footprint, options);
      ASSERT_EQ(output, expected) << description;
    }
  }
}

TEST(FarOffsets, RankFiltersMatchTheModelUnderEveryMode) {
  Random random(2016);
  for (int round = 0; round < 600; ++round) {
    const FarCase c = randomCase(random, false);
    RankRule rule;
    rule.kind = uniform(random, 0, 1) ? RankRule::Kind::median : RankRule::Kind::rank;
    rule.rank = uniform(random, 0, static_cast<std::int64_t>(c.offsets.size()) - 1);
    FilterOptions options;
    options.mode = kModes[uniform(random, 0, 5)];
    options.cval = 2.5;  // not an int16: the minimum and maximum of a box compare it unconverted
    const RankCase library{c.sizes, footprintOf(c.offsets, c.sizes.size()), rule, options, c.description};
    const RankCase twin{c.sizes, footprintOf(c.twins, c.sizes.size()), rule, options, c.description};
    const std::vector<std::int16_t> pixels = randomPixels<std::int16_t>(random, pixelsOf(c.sizes), 50);
    std::vector<std::int16_t> output(pixels.size());
    runRankFilter(library, ConstImageView(pixels.data(), c.sizes),
                  ImageView(output.data(), c.sizes), options);
    ASSERT_EQ(output, rankModel(pixels, twin))
        << c.description << ", rank " << rule.rank << ", mode " << static_cast<int>(options.mode);
  }
}

TEST(FarOffsets, BinaryOperationsMatchTheModel) {
  Random random(3016);
  for (int round = 0; round < 600; ++round) {
    FarCase c = randomCase(random, false);
    // The centre, often, so that the repeats from changed pixels run.
    if (uniform(random, 0, 1)) {
      c.offsets.emplace_back(c.sizes.size(), 0);
      c.twins.emplace_back(c.sizes.size(), 0);
    }
    BinaryOptions options;
    const int iterations[] = {1, 2, 3, -1};
    options.iterations = iterations[uniform(random, 0, 3)];
    options.borderValue = uniform(random, 0, 1) == 1;
    const auto operation = static_cast<BinaryOperation>(uniform(random, 0, 5));
    const model::Bits input = randomPixels<std::uint8_t>(random, pixelsOf(c.sizes), 2);
    const BinaryCase library{c.sizes, footprintOf(c.offsets, c.sizes.size()), operation,
                             options, input, std::nullopt, c.description};
    const BinaryCase twin{c.sizes, footprintOf(c.twins, c.sizes.size()), operation,
                          options, input, std::nullopt, c.description};
    model::Bits expected;
    try {
      expected = binaryModel(twin);
    } catch (const std::runtime_error&) {
      continue;  // the passes cycle: scipy's repeats have no limit to agree on
    }
    model::Bits output(input.size());
    runBinaryOperation(library, ConstImageView(input.data(), c.sizes),
                       ImageView(output.data(), ElementType::uint8, c.sizes), options);
    ASSERT_EQ(output, expected) << c.description << ", "
                                << kBinaryOperationNames[static_cast<int>(operation)]
                                << ", iterations " << options.iterations << ", border "
                                << options.borderValue;
  }
}

TEST(FarOffsets, LabellingAndReconstructionMatchTheModels) {
  Random random(4016);
  for (int round = 0; round < 600; ++round) {
    const FarCase c = randomCase(random, true);
    const Footprint footprint = footprintOf(c.offsets, c.sizes.size());
    const std::size_t total = pixelsOf(c.sizes);
    const std::vector<std::uint8_t> pixels = randomPixels<std::uint8_t>(random, total, 3);
    const std::vector<double> values(pixels.begin(), pixels.end());
    const bool regions = uniform(random, 0, 1) == 1;
    std::size_t expectedCount = 0;
    const std::vector<std::int64_t> expected =
        model::floodFillModel(values, c.sizes, c.twins, regions, 0, expectedCount);
    std::vector<std::int64_t> labels(total);
    const ConstImageView input(pixels.data(), c.sizes);
    const ImageView labelView(labels.data(), c.sizes);
    // Slabs join through the footprint's rows too.
    const unsigned threads = round % 4 == 0 ? 3 : 1;
    const std::size_t count = regions ? labelRegions(input, labelView, footprint, 0, threads)
                                      : labelComponents(input, labelView, footprint, threads);
    ASSERT_EQ(count, expectedCount) << c.description;
    ASSERT_EQ(labels, expected) << c.description << (regions ? ", regions" : ", components");
    // The face between the image's two halves along the last dimension
    // joins the labels the library and the twin's offsets both find.
    const std::size_t last = c.sizes.size() - 1;
    if (c.sizes[last] >= 2) {
      std::vector<std::size_t> half = c.sizes;
      half[last] = c.sizes[last] / 2;
      std::vector<std::ptrdiff_t> strides(c.sizes.size(), 1);
      for (std::size_t k = 1; k < c.sizes.size(); ++k)
        strides[k] = strides[k - 1] * static_cast<std::ptrdiff_t>(c.sizes[k - 1]);
      const ConstImageView lower(labels.data(), ElementType::int64, half, strides);
      std::vector<std::size_t> rest = c.sizes;
      rest[last] -= half[last];
      const ConstImageView upper(labels.data() + half[last] * static_cast<std::size_t>(strides[last]),
                                 ElementType::int64, rest, strides);
      ASSERT_EQ(labelEquivalencesAcrossFace(lower, upper, last, footprint),
                labelEquivalencesAcrossFace(lower, upper, last, footprintOf(c.twins, c.sizes.size())))
          << c.description;
    }

    const bool dilation = uniform(random, 0, 1) == 1;
    std::vector<std::uint8_t> seed = randomPixels<std::uint8_t>(random, total, 9);
    std::vector<std::uint8_t> mask = randomPixels<std::uint8_t>(random, total, 9);
    for (std::size_t p = 0; p < total; ++p)
      if (model::beyond(seed[p], mask[p], dilation)) std::swap(seed[p], mask[p]);
    const std::vector<std::uint8_t> reconstructed =
        model::iteratedModel(seed, mask, c.sizes, c.twins, dilation);
    reconstruction(ConstImageView(seed.data(), c.sizes), ConstImageView(mask.data(), c.sizes),
                   ImageView(seed.data(), c.sizes), footprint,
                   dilation ? ReconstructionMethod::dilation : ReconstructionMethod::erosion);
    ASSERT_EQ(seed, reconstructed) << c.description << (dilation ? ", dilation" : ", erosion");
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
