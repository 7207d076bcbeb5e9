// Connected-component labelling against a flood fill, on hand cases taken
// from scikit-image and scipy and on random cases: 1 to 5 dimensions, sizes
// 0 to 7, random symmetric neighborhoods, every element type, strided and
// in-place views, every thread count giving the same labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "LabellingModel.h"
#include "StridedStorage.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Labelling.h"

namespace zvneighborhood::ops {
namespace {

using Random = std::mt19937_64;
using Offsets = Neighborhood::Offsets;

// Labels images with the library and holds the result against hand-worked labels or against
// floodFillModel, which numbers components from the definition. Each random test seeds one
// generator and passes it by reference through the helpers, so a draw added or removed changes the
// cases after it. Random images are kept twice, as input for the library and as double for the
// model. The last test cuts images in two, labels the blocks apart and joins them with a small
// union-find. Drawing below n needs n of at least 1.
std::size_t below(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// The rank is passed on its own because an empty offset list, which randomSymmetricOffsets can
// return, does not tell it.
Footprint footprintOf(const std::vector<Offsets>& offsets, std::size_t numDims) {
  Neighborhood neighborhood(numDims);
  for (const Offsets& offset : offsets) neighborhood.addNeighbor(offset);
  return Footprint(neighborhood);
}

Footprint fullConnectivity(std::size_t numDims) {
  return Footprint(Neighborhood::defaultConnectivityNeighborhood(numDims));
}

TEST(Labelling, RegionsAsScikitImageLabelsThem) {
  // skimage.measure.label on the C-ordered array [[1, 1, 0, 2], [0, 1, 2, 2],
  // [3, 0, 0, 1]]: axes reversed, the view's sizes are {4, 3}.
  const std::vector<std::int32_t> values = {1, 1, 0, 2, 0, 1, 2, 2, 3, 0, 0, 1};
  struct Case {
    // Pixels of this value get label 0. With -5, which does not occur in the array, the zeros
    // become regions too and no pixel stays unlabelled.
    double background;
    bool full;
    std::vector<std::int32_t> labels;
    std::size_t count;
  } cases[] = {
      {0, true, {1, 1, 0, 2, 0, 1, 2, 2, 3, 0, 0, 4}, 4},
      {0, false, {1, 1, 0, 2, 0, 1, 2, 2, 3, 0, 0, 4}, 4},
      {1, true, {0, 0, 1, 2, 3, 0, 2, 2, 4, 3, 3, 0}, 4},
      {-5, true, {1, 1, 2, 3, 4, 1, 3, 3, 5, 4, 4, 6}, 6},
  };
  const std::vector<Offsets> cross = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const Case& c : cases) {
    // With background 0 the last pixel, a 1, touches only 2s and a 0, even diagonally, so it is
    // not joined to the first region of 1s and becomes label 4 under both footprints.
    const Labelling result =
        labelRegions(ConstImageView(values.data(), {4, 3}),
                     c.full ? fullConnectivity(2) : footprintOf(cross, 2), c.background);
    EXPECT_EQ(result.numComponents, c.count) << "background " << c.background;
    const std::int32_t* labels = result.labels.data<std::int32_t>();
    EXPECT_EQ(std::vector<std::int32_t>(labels, labels + 12), c.labels)
        << "background " << c.background;
  }
}

TEST(Labelling, BinaryAsScipyLabelsIt) {
  // scipy.ndimage.label, default (cross) structure, on the C-ordered array
  // [[0, 1, 1, 0, 0], [1, 0, 1, 0, 1], [1, 0, 0, 1, 1]] as float64, with a
  // NaN and a -0.0: NaN is foreground, -0.0 background.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {0, 1, nan, 0, -0.0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1};
  const std::vector<Offsets> cross = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  // This cross lists its center and the other hand case leaves it out; a pixel being its own
  // neighbor joins nothing new. Pixel 5 touches pixel 1 only diagonally, so it starts component 2,
  // while pixel 9 starts 3 and reaches 13 through 14.
  const Labelling result = labelComponents(ConstImageView(values.data(), {5, 3}),
                                           footprintOf(cross, 2), ElementType::uint8);
  EXPECT_EQ(result.numComponents, 3u);
  const std::uint8_t* labels = result.labels.data<std::uint8_t>();
  EXPECT_EQ(std::vector<std::uint8_t>(labels, labels + 15),
            (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 2, 0, 1, 0, 3, 2, 0, 0, 3, 3}));
}

TEST(Labelling, GapsBridgedByLongOffsetsAndRowsWithoutTheirOwnNeighbor) {
  // Offsets +-2 along dimension 0 only: consecutive pixels are not
  // neighbors, pixels two apart are.
  const std::vector<std::uint8_t> row = {1, 1, 0, 1, 0, 0, 1, 1};
  const Labelling result =
      labelComponents(ConstImageView(row.data(), {8}), footprintOf({{-2}, {2}}, 1));
  // Pixel 0 looks at pixel 2, a 0, and stays alone as 1; pixels 1 and 3 join as 2. Pixels 6 and 7
  // are adjacent but not neighbors, so they get 3 and 4.
  const std::int32_t* labels = result.labels.data<std::int32_t>();
  EXPECT_EQ(std::vector<std::int32_t>(labels, labels + 8),
            (std::vector<std::int32_t>{1, 2, 0, 2, 0, 0, 3, 4}));
  EXPECT_EQ(result.numComponents, 4u);
}

// A random symmetric footprint: offsets within reach 2 along each
// dimension, each with its negation, sometimes the full or cross neighborhood.
std::vector<Offsets> randomSymmetricOffsets(Random& random, std::size_t numDims) {
  std::vector<Offsets> offsets;
  // Kind 0 is the full neighborhood, 1 the cross, 2 random offsets of reach 1 and 3 random offsets
  // of reach 2.
  const std::size_t kind = below(random, 4);
  if (kind == 0) return fullConnectivity(numDims).offsets();
  if (kind == 1) {
    for (std::size_t k = 0; k < numDims; ++k)
      for (std::int64_t sign : {-1, 1}) {
        Offsets offset(numDims, 0);
        offset[k] = sign;
        offsets.push_back(offset);
      }
    return offsets;
  }
  const std::int64_t reach = kind == 2 ? 1 : 2;
  // From 0 to 5 pairs. With none the list can stay empty, and then each foreground pixel is a
  // component of its own.
  const std::size_t count = below(random, 6);
  for (std::size_t n = 0; n < count; ++n) {
    Offsets offset(numDims);
    // Shifts the draw to run from -reach to reach: for reach 2, 0 to 4 becomes -2 to 2. The zero
    // offset and repeated offsets can come up.
    for (std::int64_t& c : offset)
      c = static_cast<std::int64_t>(below(random, static_cast<std::size_t>(2 * reach + 1))) - reach;
    offsets.push_back(offset);
    // The negation goes in with its offset because labelling refuses a footprint that lacks one.
    for (std::int64_t& c : offset) c = -c;
    offsets.push_back(offset);
  }
  if (below(random, 3) == 0) offsets.push_back(Offsets(numDims, 0));
  // Shuffled so that an offset and its negation need not be adjacent: the labels must not depend
  // on the order of the offsets.
  std::shuffle(offsets.begin(), offsets.end(), random);
  return offsets;
}

// NaN may be passed only when T is a floating-point type, since converting it to an integer is
// undefined; checkRandomCase draws NaN for those types alone.
template <class T>
T pixelOf(double value) {
  if constexpr (std::is_same_v<T, bool>)
    return value != 0.0;
  else
    return static_cast<T>(value);
}

// Draws one image, footprint and mode, asks the model for the labels and compares them for each
// thread count. Failures are fatal assertions, which leave only this function, so the caller has
// to test for them before it goes on.
template <class T>
void checkRandomCase(Random& random, int round) {
  const std::size_t numDims = 1 + below(random, 5);
  std::vector<std::size_t> sizes;
  // Sizes run from 0 to 7, or 0 to 4 in 4 and 5 dimensions, which bounds an image at 4^5 = 1024
  // pixels. One size of 0 makes the image empty, and the expected count is then 0.
  for (std::size_t k = 0; k < numDims; ++k) sizes.push_back(below(random, numDims <= 3 ? 8 : 5));
  const std::vector<Offsets> offsets = randomSymmetricOffsets(random, numDims);
  const bool regions = below(random, 2) == 0;
  const std::size_t levels = std::is_same_v<T, bool> ? 2 : 2 + below(random, 3);
  // The background can be a value the image never holds, such as 2 with only two levels; every
  // pixel then belongs to a region.
  const double background = regions ? static_cast<double>(below(random, 3)) : 0.0;
  const bool withNan = std::is_floating_point_v<T> && below(random, 3) == 0;

  Stored<T> input(sizes, below(random, 3) == 0);
  std::vector<double> values(input.view().numPixels());
  for (std::size_t p = 0; p < values.size(); ++p) {
    const bool dense = round % 2 == 0;
    // Even rounds draw each pixel from all levels, odd rounds leave at least two thirds at 0 on
    // average. With two levels, about 1 pixel in 2 is set in an even round and 1 in 6 in an odd
    // one.
    double value = dense || below(random, 3) == 0 ? static_cast<double>(below(random, levels)) : 0;
    if (withNan && below(random, 5) == 0) value = std::numeric_limits<double>::quiet_NaN();
    input.at(p) = pixelOf<T>(value);
    // Read back from the stored element, so the model sees exactly the value the library sees
    // after the conversion to T.
    values[p] = static_cast<double>(input.at(p));
  }
  std::size_t expectedCount = 0;
  const std::vector<std::int64_t> expected =
      model::floodFillModel(values, sizes, offsets, regions, background, expectedCount);
  const std::string description = std::string(elementTypeName(ElementTypeOf<T>::value)) +
                                  (regions ? " regions" : " binary") + ", rank " +
                                  std::to_string(numDims) + ", neighbors " +
                                  std::to_string(offsets.size()) + ", round " + std::to_string(round);
  const Footprint footprint = footprintOf(offsets, numDims);
  // No size exceeds 7, so eight threads outnumber the positions along any dimension.
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    Stored<std::int64_t> labels(sizes, below(random, 3) == 0);
    const std::size_t count =
        regions ? labelRegions(input.view(), labels.view(), footprint, background, threads)
                : labelComponents(input.view(), labels.view(), footprint, threads);
    ASSERT_EQ(count, expectedCount) << description << ", threads " << threads;
    for (std::size_t p = 0; p < expected.size(); ++p)
      ASSERT_EQ(labels.at(p), expected[p]) << description << ", threads " << threads << ", pixel " << p;
  }
  // Has to come last, because it overwrites the input that the runs above read. The count is at
  // most 1024, so int16 holds each label.
  if constexpr (std::is_same_v<T, std::int16_t>) {
    // Over the input itself, in the input's type.
    if (regions)
      labelRegions(input.view(), input.view(), footprint, background, 2);
    else
      labelComponents(input.view(), input.view(), footprint, 2);
    for (std::size_t p = 0; p < expected.size(); ++p)
      ASSERT_EQ(input.at(p), expected[p]) << description << ", in place, pixel " << p;
  }
}

TEST(Labelling, RandomCasesMatchTheFloodFillForEveryTypeAndThreadCount) {
  const ElementType types[] = {ElementType::boolean, ElementType::int8,    ElementType::uint8,
                               ElementType::int16,   ElementType::uint16,  ElementType::int32,
                               ElementType::uint32,  ElementType::int64,   ElementType::uint64,
                               ElementType::float32, ElementType::float64};
  // The fixed seed lets a failing round be repeated, provided the rounds before it still make the
  // same draws.
  Random random(20261224);
  for (int round = 0; round < 1200; ++round) {
    // The dispatcher turns the run-time type into a static one: the generic lambda receives an
    // element of that type, and decltype makes it the template argument.
    dispatchElementType(types[below(random, 11)],
                        [&](auto element) { checkRandomCase<decltype(element)>(random, round); });
    // Stops at the first failing round; without this the remaining rounds would run on and bury
    // its message.
    if (HasFatalFailure()) return;
  }
}

TEST(Labelling, LargeSlabsJoinAcrossTheirFaces) {
  // Components that run through every slab face, among noise: 64 x 48 x 40.
  const std::vector<std::size_t> sizes = {64, 48, 40};
  Random random(7);
  std::vector<std::uint8_t> pixels(64 * 48 * 40);
  std::vector<double> values(pixels.size());
  for (std::size_t p = 0; p < pixels.size(); ++p) {
    // About 31 percent of the pixels are set.
    pixels[p] = below(random, 100) < 31;
    values[p] = pixels[p];
  }
  // The second footprint links planes two apart along dimension 2, past the plane between them,
  // and has no offset along dimension 1. A join across a face therefore has to look deeper than
  // the plane next to it.
  for (const Footprint& footprint :
       {fullConnectivity(3), footprintOf({{0, 0, 2}, {0, 0, -2}, {1, 0, 0}, {-1, 0, 0}}, 3)}) {
    std::size_t expectedCount = 0;
    const std::vector<std::int64_t> expected =
        model::floodFillModel(values, sizes, footprint.offsets(), false, 0, expectedCount);
    for (unsigned threads : {1u, 5u, 8u, 0u}) {
      const Labelling result = labelComponents(ConstImageView(pixels.data(), sizes), footprint,
                                               ElementType::int64, threads);
      ASSERT_EQ(result.numComponents, expectedCount) << "threads " << threads;
      const std::int64_t* labels = result.labels.data<std::int64_t>();
      // Compared as one truth value, so a mismatch prints the short message and not 122880 labels.
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), labels)) << "threads " << threads;
    }
  }
}

TEST(Labelling, NoiseAndLongRunsMatchTheFloodFill) {
  // Noise labels pixel by pixel, long runs by runs: each path in 2-D and
  // 3-D, binary and regions, strided, across slab faces and at row ends.
  Random random(5);
  const std::vector<std::size_t> sizes = {37, 21, 9};
  struct Case {
    std::size_t keepPercent;  // chance that a pixel repeats the one before it along dimension 0
    std::vector<Offsets> offsets;
  };
  // In the third case pixels of one row can join only at distances that are multiples of 3, since
  // (2, 1, 0) plus (1, -1, 0) gives (3, 0, 0). Adjacent equal pixels must therefore not be merged
  // into a run.
  const std::vector<Case> cases = {
      {0, fullConnectivity(3).offsets()},
      {0, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
      {0, {{2, 1, 0}, {-2, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, -1, 0}, {-1, 1, 0}}},
      {95, fullConnectivity(3).offsets()},
      {95, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
  };
  for (const Case& c : cases) {
    for (bool regions : {false, true}) {
      Stored<std::int16_t> input(sizes, true);
      std::vector<double> values(sizes[0] * sizes[1] * sizes[2]);
      for (std::size_t p = 0; p < values.size(); ++p) {
        // The first pixel of each row is always drawn afresh, so runs do not carry over from the
        // row before, and values[p - 1] is never read at p = 0.
        const bool keep = p % sizes[0] != 0 && below(random, 100) < c.keepPercent;
        values[p] = keep ? values[p - 1] : static_cast<double>(below(random, 4));
        input.at(p) = static_cast<std::int16_t>(values[p]);
      }
      const Footprint footprint = footprintOf(c.offsets, 3);
      std::size_t expectedCount = 0;
      const std::vector<std::int64_t> expected =
          model::floodFillModel(values, sizes, c.offsets, regions, 0, expectedCount);
      for (unsigned threads : {1u, 4u}) {
        const Labelling result =
            regions ? labelRegions(input.view(), footprint, 0.0, ElementType::int64, threads)
                    : labelComponents(input.view(), footprint, ElementType::int64, threads);
        const std::string description = "keep " + std::to_string(c.keepPercent) + "%, " +
                                        std::to_string(c.offsets.size()) + " offsets, " +
                                        (regions ? "regions" : "binary") + ", threads " +
                                        std::to_string(threads);
        ASSERT_EQ(result.numComponents, expectedCount) << description;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), result.labels.data<std::int64_t>()))
            << description;
      }
    }
  }
}

TEST(Labelling, LongRowsOfBytesMatchTheFloodFill) {
  // Rows around and past the 64 pixels a word of bytes covers, in every
  // one-byte type, dense and sparse, runs across word boundaries included.
  Random random(3);
  for (std::size_t rowLength : {1u, 8u, 63u, 64u, 65u, 127u, 130u, 257u}) {
    for (ElementType type : {ElementType::uint8, ElementType::int8, ElementType::boolean}) {
      for (std::size_t density : {10u, 50u, 95u}) {
        const std::vector<std::size_t> sizes = {rowLength, 4};
        std::vector<std::uint8_t> pixels(rowLength * 4);
        std::vector<double> values(pixels.size());
        for (std::size_t p = 0; p < pixels.size(); ++p) {
          const bool on = below(random, 100) < density;
          // Booleans may hold only 0 or 1. The other types take any byte from 1 to 255, which int8
          // reads as negative from 128 on; those pixels are foreground as well.
          pixels[p] = on ? (type == ElementType::boolean ? 1 : static_cast<std::uint8_t>(1 + below(random, 255))) : 0;
          // Binary labelling asks only whether a pixel is nonzero, so the model needs no more than
          // on or off.
          values[p] = on;
        }
        const Footprint footprint = fullConnectivity(2);
        std::size_t expectedCount = 0;
        const std::vector<std::int64_t> expected =
            model::floodFillModel(values, sizes, footprint.offsets(), false, 0, expectedCount);
        const Labelling result = labelComponents(ConstImageView(pixels.data(), type, sizes), footprint,
                                                 ElementType::int64, 1);
        ASSERT_EQ(result.numComponents, expectedCount) << "row " << rowLength << ", density " << density;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), result.labels.data<std::int64_t>()))
            << "row " << rowLength << ", density " << density << ", " << elementTypeName(type);
      }
    }
  }
}

TEST(Labelling, BadArgumentsAreRefused) {
  std::vector<std::uint8_t> pixels(12, 1);
  const ConstImageView image(pixels.data(), {4, 3});
  std::vector<std::int32_t> labels(12);
  const Footprint full = fullConnectivity(2);
  EXPECT_THROW(labelComponents(image, fullConnectivity(3)), std::invalid_argument);
  // Both shapes hold 12 pixels, so an equal pixel count is not enough: each size has to match.
  EXPECT_THROW(labelComponents(image, ImageView(labels.data(), {3, 4}), full), std::invalid_argument);
  // Asymmetric, because {0, 1} comes without {0, -1}.
  EXPECT_THROW(labelComponents(image, footprintOf({{1, 0}, {0, 1}, {-1, 0}}, 2)),
               std::invalid_argument);
  EXPECT_THROW(labelRegions(image, footprintOf({{0, 2}}, 2)), std::invalid_argument);
  // Labels need an integer type; floating-point and boolean outputs are refused.
  EXPECT_THROW(labelComponents(image, full, ElementType::float32), std::invalid_argument);
  EXPECT_THROW(labelComponents(image, full, ElementType::boolean), std::invalid_argument);
  // An image without dimensions is refused even though its footprint has the same rank, 0.
  EXPECT_THROW(labelComponents(ConstImageView(pixels.data(), {}), Footprint(Neighborhood())),
               std::invalid_argument);
}

TEST(Labelling, CountsBeyondTheLabelTypeThrowBeforeWriting) {
  // 1, 0, 1, 0, ...: one component per pair of pixels.
  for (const auto& [length, type] :
       {std::pair<std::size_t, ElementType>{2 * 128, ElementType::int8},
        {2 * 256, ElementType::uint8},
        {2 * 32768, ElementType::int16}}) {
    // Each length gives one component more than the type can number: 256 pixels hold 128
    // components and int8 ends at 127, 512 hold 256 and uint8 ends at 255, 65536 hold 32768 and
    // int16 ends at 32767.
    std::vector<std::uint8_t> pixels(length);
    for (std::size_t p = 0; p < length; p += 2) pixels[p] = 1;
    const ConstImageView image(pixels.data(), {length});
    EXPECT_THROW(labelComponents(image, fullConnectivity(1), type), std::overflow_error);
    const std::uint64_t pattern = 0x0707070707070707u;
    // Eight bytes per pixel leave room for each of the label types, and the pattern reveals a
    // partial write anywhere in the buffer.
    std::vector<std::uint64_t> untouched(length, pattern);
    EXPECT_THROW(labelComponents(image, ImageView(untouched.data(), type, {length}), fullConnectivity(1)),
                 std::overflow_error);
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [&](std::uint64_t v) { return v == pattern; }));
    // One pixel less: the count fits.
    const Labelling fits = labelComponents(ConstImageView(pixels.data(), {length - 2}),
                                           fullConnectivity(1), type);
    // The shortened view drops the last 1 and the 0 after it, so one component goes: 254 pixels
    // hold 127, the largest int8 label.
    EXPECT_EQ(fits.numComponents, length / 2 - 1);
  }
}

// The labels of the whole image from the labels of two blocks and the
// equivalences across their face: the same partition as labelling at once.
TEST(Labelling, EquivalencesAcrossAFaceJoinBlocksAsTheWholeImage) {
  Random random(11);
  for (int round = 0; round < 300; ++round) {
    const std::size_t numDims = 1 + below(random, 4);
    std::vector<std::size_t> sizes;
    for (std::size_t k = 0; k < numDims; ++k) sizes.push_back(1 + below(random, 6));
    const std::size_t dimension = below(random, numDims);
    // Makes the cut dimension at least 2 long, so a cut from 1 to size - 1 leaves both blocks with
    // at least one layer.
    sizes[dimension] += 1;
    const std::vector<Offsets> offsets = randomSymmetricOffsets(random, numDims);
    const Footprint footprint = footprintOf(offsets, numDims);
    const bool regions = below(random, 2) == 0;
    std::size_t numPixels = 1;
    for (std::size_t size : sizes) numPixels *= size;
    std::vector<std::int16_t> values(numPixels);
    for (std::int16_t& v : values) v = static_cast<std::int16_t>(below(random, regions ? 3 : 2));
    std::vector<double> asDouble(values.begin(), values.end());
    std::size_t count = 0;
    const std::vector<std::int64_t> whole =
        model::floodFillModel(asDouble, sizes, offsets, regions, 0, count);

    // The two blocks are views into the whole image, cut along dimension.
    const std::size_t cut = 1 + below(random, sizes[dimension] - 1);
    const ConstImageView image(values.data(), sizes);
    std::vector<std::size_t> lowerSizes = sizes, upperSizes = sizes;
    lowerSizes[dimension] = cut;
    upperSizes[dimension] = sizes[dimension] - cut;
    const ConstImageView lowerValues(values.data(), ElementType::int16, lowerSizes, image.strides());
    // Strides count elements, so the upper block starts cut layers in: for sizes {4, 3} cut at 2
    // along dimension 1, the stride is 4 and it starts at pixel 8.
    const ConstImageView upperValues(values.data() + cut * static_cast<std::size_t>(image.strides()[dimension]),
                                     ElementType::int16, upperSizes, image.strides());
    // Each block numbers its components from 1, so the same label in both blocks means nothing
    // until the pairs join them.
    const Labelling lower = regions ? labelRegions(lowerValues, footprint) : labelComponents(lowerValues, footprint);
    const Labelling upper = regions ? labelRegions(upperValues, footprint) : labelComponents(upperValues, footprint);
    // Regions need the pixel values as well, since two touching labels are equivalent only if
    // their values agree; for binary images nonzero labels on both sides are enough.
    const auto pairs =
        regions ? labelEquivalencesAcrossFace(lower.labels.view(), upper.labels.view(), lowerValues,
                                              upperValues, dimension, footprint)
                : labelEquivalencesAcrossFace(lower.labels.view(), upper.labels.view(), dimension,
                                              footprint);
    // Joined: lower labels as they are, upper ones after them.
    const std::size_t numJoined = lower.numComponents + upper.numComponents + 1;
    std::vector<std::size_t> root(numJoined);
    for (std::size_t i = 0; i < numJoined; ++i) root[i] = i;
    // Follows the links to the representative, which links to itself. Only representatives are
    // ever linked, so no cycle forms and the loop ends.
    const auto find = [&](std::size_t x) {
      while (root[x] != x) x = root[x];
      return x;
    };
    for (const auto& [a, b] : pairs) {
      // A 0 in a pair would merge the background with a component.
      ASSERT_TRUE(a > 0 && b > 0);
      // A repeated pair, or one already joined through others, links a representative to itself
      // and changes nothing.
      root[find(lower.numComponents + static_cast<std::size_t>(b))] = find(static_cast<std::size_t>(a));
    }
    // Compare partitions pixel pair by pixel pair through a mapping.
    std::vector<std::int64_t> joinedToWhole(numJoined, -1);
    for (std::size_t p = 0; p < whole.size(); ++p) {
      std::size_t rest = p;
      std::vector<std::size_t> s(numDims);
      // Splits the linear index into coordinates, dimension 0 running fastest.
      for (std::size_t k = 0; k < numDims; ++k) {
        s[k] = rest % sizes[k];
        rest /= sizes[k];
      }
      const bool inLower = s[dimension] < cut;
      const std::vector<std::size_t>& blockSizes = inLower ? lowerSizes : upperSizes;
      if (!inLower) s[dimension] -= cut;
      std::size_t index = 0;
      // Rebuilds the linear index within the block, from the last dimension down: coordinates {1,
      // 1} in sizes {4, 2} give 1, then 1 * 4 + 1 = 5. Testing before decrementing keeps the
      // unsigned k from wrapping inside the loop.
      for (std::size_t k = numDims; k-- > 0;) index = index * blockSizes[k] + s[k];
      const std::int32_t blockLabel = (inLower ? lower : upper).labels.data<std::int32_t>()[index];
      ASSERT_EQ(blockLabel == 0, whole[p] == 0) << "round " << round;
      if (blockLabel == 0) continue;
      const std::size_t joined =
          find(static_cast<std::size_t>(blockLabel) + (inLower ? 0 : lower.numComponents));
      // The first pixel of a joined component fixes its label in the whole image, and later pixels
      // must agree. This catches blocks joined too far, but not a join that is absent, since two
      // entries may map to the same label.
      if (joinedToWhole[joined] == -1) joinedToWhole[joined] = whole[p];
      ASSERT_EQ(joinedToWhole[joined], whole[p]) << "round " << round << ", pixel " << p;
    }
    // One joined component per component of the whole image.
    ASSERT_EQ(static_cast<std::size_t>(numJoined - static_cast<std::size_t>(std::count(
                                           joinedToWhole.begin(), joinedToWhole.end(), -1))),
              count)
        << "round " << round;
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
