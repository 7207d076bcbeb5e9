// Binary morphology against the full-pass model: random cases of 1 to 5
// dimensions, sizes 0 to 7, footprints of even and odd extents with every
// origin (with and without their centre), masks, border values, every
// iteration count, input and output types, in place, every thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BinaryOperations.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

using Random = std::mt19937_64;
using model::Bits;

// Uniform in 0 to n - 1. n must be at least 1, as 0 would wrap n - 1 to the largest std::size_t.
// The standard fixes the generator's numbers but not how the distribution maps them, so cases can
// differ between standard libraries.
std::size_t below(Random& random, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// Draws a whole case from one generator in a fixed order: sizes and footprint, operation and
// options, input, then mask. Adding, removing or moving a draw changes every case after it.
BinaryCase randomCase(Random& random) {
  // The values follow the order of BinaryCase's fields. The footprint is a placeholder until the
  // drawn one replaces it, and the description grows from "sizes" as the case is built.
  BinaryCase c{{}, Footprint(Neighborhood(1)), BinaryOperation::erosion, {}, {}, {}, "sizes"};
  const std::size_t rank = 1 + below(random, 5);
  std::vector<std::size_t> extents;
  std::vector<std::int64_t> origin;
  for (std::size_t k = 0; k < rank; ++k) {
    // Ranges shrink from rank 4 on to keep the full-pass model affordable: at most 7^3 = 343
    // pixels by 4^3 = 64 cells in three dimensions, and 4^5 = 1024 by 2^5 = 32 in five.
    c.sizes.push_back(below(random, rank <= 3 ? 8 : 5));
    extents.push_back(1 + below(random, rank <= 3 ? 4 : 2));
    // Runs from -(extent / 2) to extent - 1 - extent / 2: an extent of 4 gives -2 to 1, an extent
    // of 3 gives -1 to 1.
    origin.push_back(static_cast<std::int64_t>(below(random, extents.back())) -
                     static_cast<std::int64_t>(extents.back() / 2));
    c.description += " " + std::to_string(c.sizes.back());
  }
  // A single size of 0 makes pixels 0, and the case then has an empty input.
  std::size_t cells = 1, pixels = 1;
  for (std::size_t k = 0; k < rank; ++k) {
    cells *= extents[k];
    pixels *= c.sizes[k];
  }
  std::vector<std::uint8_t> structure(cells);
  // A cell is false once in density draws, so a half to three quarters of the cells are set on
  // average. Small footprints can still come out with no neighbor.
  const std::size_t density = 2 + below(random, 3);
  for (std::uint8_t& cell : structure) cell = below(random, density) != 0;
  c.footprint = Footprint::fromMask(ConstImageView(structure.data(), extents), origin);
  // Covers the enumerators 0 to 5; a new operation needs a larger bound here and a name in
  // kBinaryOperationNames.
  c.operation = static_cast<BinaryOperation>(below(random, 6));
  const int iterationChoices[] = {1, 1, 2, 3, 0, -1};
  // Both 0 and -1 ask for repeats until nothing changes; 1 is listed twice to be drawn more often.
  c.options.iterations = iterationChoices[below(random, 6)];
  c.options.borderValue = below(random, 2) == 1;
  c.options.bruteForce = below(random, 2) == 1;
  const std::size_t fill = 2 + below(random, 3);
  for (std::size_t p = 0; p < pixels; ++p) c.input.push_back(below(random, fill) != 0);
  // Hole filling takes no mask. The draw stands first in the condition, so it is spent for that
  // operation too.
  if (below(random, 2) == 0 && c.operation != BinaryOperation::fillHoles) {
    // Engaged before the loop, so an image without pixels still has a mask, an empty one, rather
    // than none.
    c.mask = Bits();
    for (std::size_t p = 0; p < pixels; ++p) c.mask->push_back(below(random, 4) != 0);
  }
  c.description += std::string(", ") + kBinaryOperationNames[static_cast<int>(c.operation)] + ", neighbors " +
                   std::to_string(c.footprint.numNeighbors()) + ", iterations " +
                   std::to_string(c.options.iterations) + ", border " +
                   std::to_string(c.options.borderValue) + (c.mask ? ", mask" : "");
  return c;
}

// The case's bits as an image of type T (a nonzero bit becoming a value
// other than 1 where the type allows, as any nonzero input counts as true).
template <class T>
Image imageOf(const Bits& bits, const std::vector<std::size_t>& sizes) {
  // The bits go in storage order, so there must be no more of them than the sizes multiply to.
  Image image(ElementTypeOf<T>::value, sizes);
  for (std::size_t p = 0; p < bits.size(); ++p)
    image.data<T>()[p] = bits[p] ? static_cast<T>(std::is_same_v<T, bool> ? 1 : 3) : T(0);
  return image;
}

// Reduces a pixel to 0 or 1, which lets outputs of every type be compared with the model's bits. T
// must be the image's element type.
template <class T>
std::uint8_t bitAt(const Image& image, std::size_t p) {
  return static_cast<std::uint8_t>(image.data<T>()[p] != T(0));
}

TEST(BinaryDifferential, EveryOperationMatchesTheFullPassModel) {
  // A fixed seed, so that a failing round comes back on the next run.
  Random random(1010);
  const ElementType types[] = {ElementType::boolean, ElementType::uint8, ElementType::int16,
                               ElementType::float64};
  for (int round = 0; round < 2500; ++round) {
    BinaryCase c = randomCase(random);
    // Stays empty when the model throws because its passes cycle; the library must then throw
    // std::runtime_error too.
    std::optional<Bits> expected;
    try {
      expected = binaryModel(c);
    } catch (const std::runtime_error&) {
    }
    const ElementType inType = types[below(random, 4)];
    const ElementType outType = types[below(random, 4)];
    c.description +=
        std::string(", ") + elementTypeName(inType) + " to " + elementTypeName(outType);
    // Turns the run-time type into the compile-time In, and the nested call does the same for Out.
    // A return or a failed ASSERT inside either lambda leaves that lambda only.
    dispatchElementType(inType, [&](auto inTag) {
      using In = decltype(inTag);
      const Image input = imageOf<In>(c.input, c.sizes);
      std::optional<Image> mask;
      if (c.mask) mask = imageOf<std::uint8_t>(*c.mask, c.sizes);
      // One expected image serves every count, as the result may not depend on how the work is
      // split.
      for (unsigned threads : {1u, 2u, 3u, 0u}) {
        // A copy for each count, so that c keeps the options that were drawn.
        BinaryOptions options = c.options;
        options.threads = threads;
        if (mask) options.mask = mask->view();
        dispatchElementType(outType, [&](auto outTag) {
          using Out = decltype(outTag);
          // Only the run with two threads works in place, and only when both types agree. It
          // writes to output, made from input, because the later counts still have to read the
          // original pixels.
          const bool inPlace = std::is_same_v<In, Out> && threads == 2;
          Image output = inPlace ? input : Image(outType, c.sizes);
          // In place, source and output view the same pixels, so a result written too early would
          // be read back as input.
          const ConstImageView source = inPlace ? ConstImageView(output.view()) : input.view();
          if (!expected) {
            EXPECT_THROW(runBinaryOperation(c, source, output.view(), options), std::runtime_error)
                << c.description;
            return;
          }
          runBinaryOperation(c, source, output.view(), options);
          for (std::size_t p = 0; p < expected->size(); ++p)
            ASSERT_EQ(bitAt<Out>(output, p), (*expected)[p])
                << c.description << ", threads " << threads << (inPlace ? ", in place" : "")
                << ", pixel " << p;
        });
        // Stops the remaining thread counts after a failed ASSERT in the inner lambda, which
        // returned from that lambda alone.
        if (HasFatalFailure()) return;
      }
    });
    // The same check one level up, to end the rounds.
    if (HasFatalFailure()) return;
  }
}

// Hole filling under symmetric footprints that hold their centre, which it
// computes from the components of the false pixels: sizes up to 12 so that
// holes form, reaches up to 2 and sparse footprints whose steps skip
// pixels (along a face too), every thread count, into uint8 or in place.
TEST(BinaryDifferential, HoleFillingBySymmetricFootprintsMatchesTheFullPassModel) {
  Random random(2027);
  for (int round = 0; round < 400; ++round) {
    BinaryCase c{{}, Footprint(Neighborhood(1)), BinaryOperation::fillHoles, {}, {}, {}, "sizes"};
    const std::size_t rank = 1 + below(random, 3);
    std::vector<std::size_t> extents;
    std::size_t cells = 1, pixels = 1;
    for (std::size_t k = 0; k < rank; ++k) {
      c.sizes.push_back(1 + below(random, 12));
      // Gives 1, 3 or 5, a reach of 0, 1 or 2. Odd extents are needed for a cell in the exact
      // middle.
      extents.push_back(1 + 2 * below(random, 3));
      cells *= extents.back();
      pixels *= c.sizes.back();
      c.description += " " + std::to_string(c.sizes.back());
    }
    std::vector<std::uint8_t> structure(cells);
    // One cell in three is set at first; a mirrored pair then ends up set with a chance of 1 -
    // (2/3)^2 = 5/9.
    for (std::uint8_t& cell : structure) cell = below(random, 3) == 0;
    // Cell i and cell cells - 1 - i are mirror images about the centre.
    for (std::size_t i = 0; i < cells; ++i) structure[i] |= structure[cells - 1 - i];
    // A product of odd extents is odd, so cells / 2 is the centre: of 3 x 5 = 15 cells it is cell
    // 7, at subscripts 1 and 2 (1 + 2 * 3).
    structure[cells / 2] = 1;
    c.footprint = Footprint::fromMask(ConstImageView(structure.data(), extents));
    const std::size_t fill = 2 + below(random, 3);
    for (std::size_t p = 0; p < pixels; ++p) c.input.push_back(below(random, fill) != 0);
    c.description += ", neighbors " + std::to_string(c.footprint.numNeighbors());
    // Needs no handler for a cycle: starting from all false with a footprint that holds its
    // centre, the model's passes can only add pixels, so they must settle.
    const Bits expected = binaryModel(c);
    Image input = imageOf<bool>(c.input, c.sizes);
    for (unsigned threads : {1u, 2u, 3u, 0u}) {
      Image output(ElementType::uint8, c.sizes);
      binaryFillHoles(input.view(), output.view(), c.footprint, threads);
      for (std::size_t p = 0; p < pixels; ++p)
        ASSERT_EQ(bitAt<std::uint8_t>(output, p), expected[p])
            << c.description << ", threads " << threads << ", pixel " << p;
    }
    // Comes last because it overwrites input, which every run above reads.
    binaryFillHoles(input.view(), input.view(), c.footprint, 2);
    for (std::size_t p = 0; p < pixels; ++p)
      ASSERT_EQ(bitAt<bool>(input, p), expected[p]) << c.description << ", in place, pixel " << p;
  }
}

// scipy 1.10 writes outside its buffers here (its changed-pixel repeat with
// this even footprint and origin); the result is the full-pass one.
TEST(BinaryDifferential, DilationScipyCorruptsMatchesTheFullPassModel) {
  // Only the sizes need reversing, as the 4 x 4 x 4 footprint and the origin 0, -2, 0 read the
  // same both ways. The shifted axis is the one with just 2 pixels, so many reads fall outside the
  // image.
  const std::vector<std::size_t> sizes = {13, 2, 8};  // numpy's 8 x 2 x 13
  Random random(8213);
  Bits input;
  for (std::size_t p = 0; p < 8 * 2 * 13; ++p) input.push_back(below(random, 5) == 0);
  const std::vector<std::uint8_t> cube(64, 1);
  const Footprint footprint =
      Footprint::fromMask(ConstImageView(cube.data(), {4, 4, 4}), {0, -2, 0});
  // The flags are dilation and a true border, then no mask and two passes; the options below must
  // say the same.
  const Bits expected = model::binaryIterated(input, sizes, footprint, true, true, std::nullopt, 2);
  const Image image = imageOf<bool>(input, sizes);
  BinaryOptions options;
  options.iterations = 2;
  options.borderValue = true;
  const Image result = binaryDilation(image.view(), footprint, options);
  EXPECT_EQ(result.type(), ElementType::boolean);
  for (std::size_t p = 0; p < expected.size(); ++p)
    ASSERT_EQ(bitAt<bool>(result, p), expected[p]) << "pixel " << p;
}

TEST(BinaryDifferential, RepeatsUntilUnchangedCoverLongPaths) {
  // A one-pixel-wide serpentine: propagation must walk all of it.
  const std::size_t width = 41, height = 41;
  // Even rows are full and odd rows hold one connecting pixel, at column 40 for y = 1 and column 0
  // for y = 3. That makes 21 * 41 + 20 = 881 pixels in one path, 880 steps from the seed at pixel
  // 0 to its end.
  Bits corridor(width * height, 0);
  for (std::size_t y = 0; y < height; y += 2)
    for (std::size_t x = 0; x < width; ++x) corridor[y * width + x] = 1;
  for (std::size_t y = 1; y < height; y += 2)
    corridor[y * width + ((y / 2) % 2 ? 0 : width - 1)] = 1;
  Bits seed(width * height, 0);
  seed[0] = 1;
  const std::vector<std::size_t> sizes = {width, height};
  // Without diagonals a step moves along one axis, so the connecting pixels cannot be skipped.
  const std::vector<std::uint8_t> cross = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  const Footprint footprint = Footprint::fromMask(ConstImageView(cross.data(), {3, 3}));
  const Image mask = imageOf<std::uint8_t>(corridor, sizes);
  // The seed image is a temporary that lasts until the call ends. The mask keeps growth inside the
  // corridor, so the expected result is the corridor itself.
  const Image result = binaryPropagation(imageOf<bool>(seed, sizes).view(), footprint, mask.view());
  for (std::size_t p = 0; p < corridor.size(); ++p) ASSERT_EQ(bitAt<bool>(result, p), corridor[p]);
}

// Reading offsets -2, 0 and +3 on six pixels: the zero at 5 reaches 0 only
// through 2, 4, 1, 3 in that order, steps of alternating direction that the
// raster sweeps cannot all take, so the changed-pixel repeats must finish.
TEST(BinaryDifferential, ErosionUntilUnchangedFollowsPathsThatTurnBack) {
  const std::vector<std::uint8_t> cells = {1, 0, 1, 0, 0, 1};
  // The centre is cell 6 / 2 - 1 = 2, which makes the set cells 0, 2 and 5 the offsets -2, 0 and
  // +3.
  const Footprint footprint = Footprint::fromMask(ConstImageView(cells.data(), {6}), {-1});
  const std::vector<std::uint8_t> pixels = {1, 1, 1, 1, 1, 0};
  BinaryOptions options;
  options.iterations = -1;
  // Pixels outside count as true, so the only source of erosion is the zero at 5. Each pass then
  // clears one more pixel: 2 reads 5, 4 reads 2, 1 reads 4, 3 reads 1 and 0 reads 3.
  options.borderValue = true;
  const Image result = binaryErosion(ConstImageView(pixels.data(), {6}), footprint, options);
  const Bits expected = model::binaryIterated(pixels, {6}, footprint, false, true, std::nullopt, -1);
  // Pins the model to the answer worked out by hand before the library is compared with it.
  EXPECT_EQ(expected, Bits(6, 0));
  for (std::size_t p = 0; p < 6; ++p) EXPECT_EQ(bitAt<bool>(result, p), expected[p]) << p;
}

TEST(BinaryDifferential, CyclingPassesThrowInsteadOfLoopingForEver) {
  // Without its centre, erosion by {-1, +1} swaps 0 1 0 1 ... and back.
  const std::vector<std::uint8_t> ends = {1, 0, 1};
  const Footprint footprint = Footprint::fromMask(ConstImageView(ends.data(), {3}));
  const std::vector<std::uint8_t> stripes = {1, 0, 1, 0, 1, 0};
  BinaryOptions options;
  options.iterations = -1;
  // The true border keeps the cycle going: pixel 5 of 1 0 1 0 1 0 reads pixel 4 and the outside,
  // both true, and the pass gives 0 1 0 1 0 1. A false border would eat the stripes from the ends
  // until all is false.
  options.borderValue = true;
  EXPECT_THROW(binaryErosion(ConstImageView(stripes.data(), {6}), footprint, options),
               std::runtime_error);
}

TEST(BinaryDifferential, BadArgumentsAreRefused) {
  const std::vector<std::uint8_t> pixels(12, 1);
  // Twelve pixels, as in the masks {3, 4} and {12} below: those are refused for their shape, not
  // for their count.
  const ConstImageView image(pixels.data(), {4, 3});
  const std::vector<std::uint8_t> cells(3, 1);
  const Footprint line = Footprint::fromMask(ConstImageView(cells.data(), {3}));
  // Matches the image's two dimensions, so in the calls that use it the output or the mask is the
  // only thing wrong.
  const Footprint square = Footprint::fromMask(ConstImageView(cells.data(), {3, 1}));
  EXPECT_THROW(binaryErosion(image, line), std::invalid_argument);
  Image small(ElementType::boolean, {4, 2});
  EXPECT_THROW(binaryDilation(image, small.view(), square), std::invalid_argument);
  BinaryOptions options;
  options.mask = ConstImageView(pixels.data(), {3, 4});
  EXPECT_THROW(binaryErosion(image, square, options), std::invalid_argument);
  EXPECT_THROW(binaryPropagation(image, square, ConstImageView(pixels.data(), {12})),
               std::invalid_argument);
}

}  // namespace
}  // namespace zvneighborhood::ops
