// Morphological reconstruction against geodesic dilation and erosion
// iterated until nothing changes: hand cases from scikit-image, random cases
// of 1 to 5 dimensions, sizes 0 to 7, random footprints (asymmetric ones
// included), every element type, NaN, strided and in-place views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "ReconstructionModel.h"
#include "StridedStorage.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

using Random = std::mt19937_64;
using Offsets = Neighborhood::Offsets;

// Draws from 0 to n - 1, both included. n must be at least 1: for 0 the upper bound wraps to the
// largest size_t. Each call advances the shared generator, so adding or moving a draw changes all
// the cases after it.
std::size_t below(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

Footprint fullConnectivity(std::size_t numDims) {
  return Footprint(Neighborhood::defaultConnectivityNeighborhood(numDims));
}

TEST(Reconstruction, AsScikitImageReconstructs) {
  // skimage.morphology.reconstruction on C-ordered 4 x 6 int16 arrays; the
  // views reverse the axes (sizes {6, 4}), as do the footprints.
  const std::vector<std::int16_t> image = {6, 8, 0, 8, 4, 5, 6, 2, 9, 0, 2, 3,
                                           5, 4, 1, 0, 0, 0, 1, 9, 1, 6, 7, 2};
  // The image lowered by 3 and stopped at 0 (6 becomes 3, 2 becomes 0), so no seed value exceeds
  // its mask, as dilation requires.
  const std::vector<std::int16_t> low = {3, 5, 0, 5, 1, 2, 3, 0, 6, 0, 0, 0,
                                         2, 1, 0, 0, 0, 0, 0, 6, 0, 3, 4, 0};
  // The image raised by 3 and stopped at 9 (0 becomes 3, 8 becomes 9), so no seed value lies below
  // its mask, as erosion requires.
  const std::vector<std::int16_t> high = {9, 9, 3, 9, 7, 8, 9, 5, 9, 3, 5, 6,
                                          8, 7, 4, 3, 3, 3, 4, 9, 4, 9, 9, 5};
  const std::vector<std::uint8_t> cross = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  // Not symmetric about its centre, so negated offsets would give another result: pixel (5, 1)
  // starts at 0 and ends at 2, a value it can only take from (5, 0), not from the pixel below it.
  const std::vector<std::uint8_t> skewed = {1, 0, 0, 0, 1, 0, 0, 1, 1};
  struct Case {
    const char* name;
    // A reference to low or high above, which must outlive the table; the mask is image in every
    // case.
    const std::vector<std::int16_t>& seed;
    Footprint footprint;
    ReconstructionMethod method;
    std::vector<std::int16_t> expected;
  } cases[] = {
      {"dilation, full", low, fullConnectivity(2), ReconstructionMethod::dilation,
       {6, 6, 0, 6, 4, 4, 6, 2, 6, 0, 2, 3, 5, 4, 1, 0, 0, 0, 1, 6, 1, 4, 4, 2}},
      {"dilation, cross", low, Footprint::fromMask(ConstImageView(cross.data(), {3, 3})),
       ReconstructionMethod::dilation,
       {5, 5, 0, 5, 4, 4, 5, 2, 6, 0, 2, 3, 5, 4, 1, 0, 0, 0, 1, 6, 1, 4, 4, 2}},
      {"dilation, skewed", low, Footprint::fromMask(ConstImageView(skewed.data(), {3, 3})),
       ReconstructionMethod::dilation,
       {3, 6, 0, 5, 2, 2, 3, 2, 6, 0, 2, 2, 5, 3, 1, 0, 0, 0, 1, 6, 1, 3, 4, 0}},
      {"erosion, full", high, fullConnectivity(2), ReconstructionMethod::erosion,
       {6, 8, 3, 8, 4, 5, 6, 3, 9, 3, 3, 3, 5, 4, 3, 3, 3, 3, 4, 9, 3, 6, 7, 3}},
  };
  for (const Case& c : cases) {
    const Image result = reconstruction(ConstImageView(c.seed.data(), {6, 4}),
                                        ConstImageView(image.data(), {6, 4}), c.footprint, c.method);
    const std::int16_t* values = result.data<std::int16_t>();
    EXPECT_EQ(std::vector<std::int16_t>(values, values + 24), c.expected) << c.name;
  }
  // One dimension, footprint [1, 1, 0] with offset 1: values spread from x
  // to x - 1 only.
  const std::vector<double> seed = {0, 0, 5, 0, 0};
  const std::vector<double> mask(5, 9.0);
  const std::vector<std::uint8_t> left = {1, 1, 0};
  const Footprint leftward = Footprint::fromMask(ConstImageView(left.data(), {3}), {0});
  // No method is passed, so this also relies on dilation being the default. The mask of 9 never
  // cuts the 5 down, which leaves the footprint alone to decide where it goes: to indices 1 and 0,
  // not to 3 or 4.
  const Image spread = reconstruction(ConstImageView(seed.data(), {5}), ConstImageView(mask.data(), {5}),
                                      leftward);
  EXPECT_EQ(std::vector<double>(spread.data<double>(), spread.data<double>() + 5),
            (std::vector<double>{5, 5, 5, 0, 0}));
}

// Maps a level to a value without changing the order, so level 0 is the smallest value and the
// last level the largest. Levels 0 to 8 become -4 to 4 for signed and floating-point types and
// stay 0 to 8 for unsigned ones. For bool the order holds only for levels 0 and 1.
template <class T>
T valueOf(std::size_t level) {
  if constexpr (std::is_same_v<T, bool>)
    return level % 2 == 1;
  else if constexpr (std::is_signed_v<T>)
    return static_cast<T>(static_cast<int>(level) - 4);
  else
    return static_cast<T>(level);
}

// Builds one random seed, mask and footprint, gets the expected pixels from iteratedModel, and
// checks the library twice: into a separate output, then over the seed.
template <class T>
void checkRandomCase(Random& random, int round) {
  const std::size_t numDims = 1 + below(random, 5);
  std::vector<std::size_t> sizes, extents;
  for (std::size_t k = 0; k < numDims; ++k) {
    // A size can be 0, which makes the whole image empty: the comparisons then check nothing, but
    // both calls must still return normally. Above three dimensions the sizes stay below 5, so an
    // image has at most 4^5 = 1024 pixels.
    sizes.push_back(below(random, numDims <= 3 ? 8 : 5));
    extents.push_back(1 + below(random, numDims <= 3 ? 4 : 3));
  }
  std::size_t cells = 1;
  for (std::size_t extent : extents) cells *= extent;
  std::vector<std::uint8_t> cellMask(cells);
  // All cells can come out 0. With no neighbors nothing spreads, and the model returns the seed as
  // it was.
  for (std::uint8_t& cell : cellMask) cell = below(random, 2);
  std::vector<std::int64_t> origin;
  // The range has one origin for each cell along the dimension: extent 4 gives -2 to 1, extent 3
  // gives -1 to 1.
  for (std::size_t extent : extents)
    origin.push_back(static_cast<std::int64_t>(below(random, extent)) - static_cast<std::int64_t>(extent / 2));
  const Footprint footprint = below(random, 4) == 0
                                  ? fullConnectivity(numDims)
                                  : Footprint::fromMask(ConstImageView(cellMask.data(), extents), origin);
  const bool dilation = below(random, 2) == 0;
  const bool withNan = std::is_floating_point_v<T> && below(random, 4) == 0;

  Stored<T> seed(sizes, below(random, 3) == 0);
  Stored<T> mask(sizes, below(random, 3) == 0);
  const std::size_t total = seed.view().numPixels();
  std::vector<T> seedValues(total), maskValues(total);
  // Few levels make equal neighbors and plateaus common; bool has just two distinct values.
  const std::size_t levels = std::is_same_v<T, bool> ? 2 : 9;
  for (std::size_t p = 0; p < total; ++p) {
    T a = valueOf<T>(below(random, levels));
    T b = valueOf<T>(below(random, levels));
    // Mostly a marker: the seed equals the far end except at a few pixels.
    if (below(random, 4) != 0) a = dilation ? valueOf<T>(0) : valueOf<T>(levels - 1);
    // Puts the pair in the order the method demands, since a seed beyond its mask is refused with
    // an exception. For dilation, a = 3 and b = -1 become seed -1 and mask 3.
    if (model::beyond(a, b, dilation)) std::swap(a, b);
    if constexpr (std::is_floating_point_v<T>) {
      // NaN goes in after the swap, so that seed and mask can each get it independently.
      // Comparisons with NaN are false, so in the model a NaN seed stays NaN and never spreads,
      // and a NaN mask bounds nothing.
      if (withNan && below(random, 8) == 0) a = std::numeric_limits<T>::quiet_NaN();
      if (withNan && below(random, 8) == 0) b = std::numeric_limits<T>::quiet_NaN();
    }
    seedValues[p] = seed.at(p) = a;
    maskValues[p] = mask.at(p) = b;
  }
  std::vector<Offsets> offsets;
  for (const Offsets& offset : footprint.offsets()) offsets.push_back(offset);
  const std::vector<T> expected = model::iteratedModel(seedValues, maskValues, sizes, offsets, dilation);
  const ReconstructionMethod method =
      dilation ? ReconstructionMethod::dilation : ReconstructionMethod::erosion;
  const std::string description = std::string(elementTypeName(ElementTypeOf<T>::value)) +
                                  (dilation ? " dilation" : " erosion") + ", rank " +
                                  std::to_string(numDims) + ", neighbors " +
                                  std::to_string(footprint.numNeighbors()) + ", round " +
                                  std::to_string(round);
  // NaN counts as equal to NaN here; a plain == would fail wherever the model expects one.
  const auto same = [](T a, T b) { return a == b || (a != a && b != b); };
  Stored<T> output(sizes, below(random, 3) == 0);
  // The separate output comes first because the second call overwrites the seed.
  reconstruction(seed.view(), mask.view(), output.view(), footprint, method);
  for (std::size_t p = 0; p < total; ++p)
    ASSERT_TRUE(same(output.at(p), expected[p])) << description << ", pixel " << p;
  // Over the seed itself.
  reconstruction(seed.view(), mask.view(), seed.view(), footprint, method);
  for (std::size_t p = 0; p < total; ++p)
    ASSERT_TRUE(same(seed.at(p), expected[p])) << description << ", in place, pixel " << p;
}

TEST(Reconstruction, RandomCasesMatchIteratedGeodesicSteps) {
  const ElementType types[] = {ElementType::boolean, ElementType::int8,    ElementType::uint8,
                               ElementType::int16,   ElementType::uint16,  ElementType::int32,
                               ElementType::uint32,  ElementType::int64,   ElementType::uint64,
                               ElementType::float32, ElementType::float64};
  Random random(20261224);
  for (int round = 0; round < 1500; ++round) {
    // The bound 11 must match the number of entries in types.
    dispatchElementType(types[below(random, 11)],
                        [&](auto element) { checkRandomCase<decltype(element)>(random, round); });
    // A failed ASSERT_TRUE returns only from checkRandomCase, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

TEST(Reconstruction, LongChainsThroughTheQueue) {
  // A serpentine corridor: every value must travel the whole path, against
  // the raster order half of the time.
  const std::size_t width = 31, height = 31;
  std::vector<std::uint8_t> mask(width * height, 0), seed(width * height, 0);
  for (std::size_t y = 0; y < height; y += 2)
    for (std::size_t x = 0; x < width; ++x) mask[y * width + x] = 200;
  // Each odd row is a wall with one opening, at the right end for y = 1, at the left for y = 3,
  // and so on in turn, which forces the path to cross each even row between them completely.
  for (std::size_t y = 1; y < height; y += 2) mask[y * width + ((y / 2) % 2 == 0 ? width - 1 : 0)] = 200;
  // The start is the middle of the bottom row. From there to pixel 0 it is 15 steps to the right
  // end, 15 climbs of 2 and 15 full rows of 30 steps: 495 in all.
  seed[(height - 1) * width + width / 2] = 150;
  // The centre is left out, which changes nothing in the model: it starts each pixel from its own
  // value.
  const std::vector<Offsets> cross = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  Neighborhood neighborhood(2);
  for (const Offsets& offset : cross) neighborhood.addNeighbor(offset);
  const Image result = reconstruction(ConstImageView(seed.data(), {width, height}),
                                      ConstImageView(mask.data(), {width, height}), Footprint(neighborhood));
  // The model moves a value one pixel per sweep, so it needs 495 sweeps to reach the far end and
  // one more to see that nothing changes.
  const std::vector<std::uint8_t> expected = model::iteratedModel(seed, mask, {width, height}, cross, true);
  EXPECT_EQ(std::vector<std::uint8_t>(result.data<std::uint8_t>(), result.data<std::uint8_t>() + width * height),
            expected);
  // Checked apart from the model, so that the test cannot pass if both sides stop short of the far
  // corner.
  EXPECT_EQ(result.data<std::uint8_t>()[0], 150);
}

TEST(Reconstruction, BadArgumentsAreRefused) {
  // The 4 x 3 views use 12 values; the thirteenth seed value leaves room for the output view that
  // starts one element later.
  std::vector<float> seed(13, 1.0f), mask(13, 2.0f), other(12);
  const ConstImageView seedView(seed.data(), {4, 3});
  const ConstImageView maskView(mask.data(), {4, 3});
  const Footprint full = fullConnectivity(2);
  EXPECT_THROW(reconstruction(seedView, maskView, fullConnectivity(3)), std::invalid_argument);
  // Also 12 pixels, so comparing pixel counts would not be enough: the sizes must agree in each
  // dimension.
  EXPECT_THROW(reconstruction(seedView, ConstImageView(mask.data(), {3, 4}), full), std::invalid_argument);
  EXPECT_THROW(reconstruction(seedView, maskView, ImageView(other.data(), {12}), full), std::invalid_argument);
  // The cast changes only the element type the view reports; the sizes still match.
  EXPECT_THROW(reconstruction(seedView, ConstImageView(reinterpret_cast<const std::int32_t*>(mask.data()), {4, 3}), full),
               std::invalid_argument);
  // The output may be the seed itself, as the random cases use it, but not the mask.
  EXPECT_THROW(reconstruction(seedView, maskView, ImageView(mask.data(), {4, 3}), full), std::invalid_argument);
  // Sharing the seed's storage is accepted only for the same pixels: shifted by one element, a
  // write would land on another pixel's seed value.
  EXPECT_THROW(reconstruction(seedView, maskView, ImageView(seed.data() + 1, {4, 3}), full), std::invalid_argument);
  EXPECT_THROW(reconstruction(ConstImageView(seed.data(), {}), ConstImageView(mask.data(), {}),
                              Footprint(Neighborhood())),
               std::invalid_argument);

  // A seed beyond its mask, with scikit-image's words; the output untouched.
  seed[5] = 3.0f;
  // 7 occurs in neither seed nor mask, so a pixel written before the refusal would show.
  std::vector<float> untouched(12, 7.0f);
  // Returns the exception's text, because the type alone would not tell this refusal from the
  // others above. If nothing is thrown, the fallback text makes the comparison fail.
  const auto message = [&](ReconstructionMethod method, const ConstImageView& s, const ConstImageView& m) {
    try {
      reconstruction(s, m, ImageView(untouched.data(), {4, 3}), full, method);
    } catch (const std::invalid_argument& error) {
      return std::string(error.what());
    }
    return std::string("nothing thrown");
  };
  EXPECT_EQ(message(ReconstructionMethod::dilation, seedView, maskView),
            "Intensity of seed image must be less than that of the mask image for reconstruction by "
            "dilation.");
  // With the roles exchanged the seed is 2 everywhere and the mask is 1 except for the 3 at pixel
  // 5, so that same pixel is the only one to break the erosion rule.
  EXPECT_EQ(message(ReconstructionMethod::erosion, maskView, seedView),
            "Intensity of seed image must be greater than that of the mask image for reconstruction "
            "by erosion.");
  EXPECT_EQ(untouched, std::vector<float>(12, 7.0f));
}

}  // namespace
}  // namespace zvneighborhood::ops
