// Bad arguments get std::invalid_argument with a message that names the
// fault, before any pixel is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Morphology.h"

namespace zvneighborhood::ops {
namespace {

// Checks that the image operations, footprints and views refuse bad arguments with a telling
// message. Each refusal goes through expectRefusal, which runs the call and looks for the given
// words in the std::invalid_argument it throws; an exception of another type passes through and
// fails the test. The operation tests share a small uint8 image from Fixture, while the footprint
// and view tests build their own data.
void expectRefusal(const std::function<void()>& call, const std::string& words) {
  try {
    call();
    ADD_FAILURE() << "nothing thrown; expected a message with: " << words;
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(words), std::string::npos) << error.what();
  }
}

// A footprint that fits the 2-D image, so that a refusal in the tests using it must come from the
// output.
Footprint cross2d() {
  Neighborhood cross(2);
  for (auto offsets : std::vector<Neighborhood::Offsets>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    cross.addNeighbor(offsets);
  return Footprint(cross);
}

struct Fixture : ::testing::Test {
  // The pixels must be declared before image, which takes their address when the members are
  // initialized in order. The 12 elements fill the sizes 4 x 3.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(12, 7);
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(12, 0);
  ConstImageView image{pixels.data(), {4, 3}};
};

using OperationArguments = Fixture;

TEST_F(OperationArguments, FootprintOfAnotherRankIsRefused) {
  Neighborhood line(1);
  line.addNeighbor({1});
  expectRefusal([&] { greyDilation(image, Footprint(line)); }, "footprint has 1 dimensions, the image 2");
  expectRefusal([&] { correlate(image, Footprint(line), ElementType::float32); }, "footprint has 1");
}

TEST_F(OperationArguments, OutputOfOtherSizesOrTypeIsRefusedAndLeftAlone) {
  // Sizes 3 x 4 also hold 12 elements, so this shows that the shape is compared and not just the
  // number of pixels.
  expectRefusal([&] { greyErosion(image, ImageView(out.data(), {3, 4}), cross2d()); },
                "output sizes [3, 4] differ from the input's [4, 3]");
  std::vector<float> floats(12, 5.0f);
  expectRefusal([&] { greyErosion(image, ImageView(floats.data(), {4, 3}), cross2d()); },
                "the output holds float32, the input uint8");
  // Unchanged values show that the refusal came before the first write.
  EXPECT_EQ(floats, std::vector<float>(12, 5.0f));
  std::vector<unsigned char> flags(12);
  expectRefusal([&] {
    correlate(image, ImageView(flags.data(), ElementType::boolean, {4, 3}), cross2d());
  }, "bool output");
}

TEST_F(OperationArguments, TypesThatDoNotFitAreRefused) {
  std::vector<unsigned char> flags(12, 1);
  const ConstImageView mask(flags.data(), ElementType::boolean, {4, 3});
  Neighborhood one(2);
  one.addNeighbor({0, 0});
  // One value for one neighbor makes a valid footprint, so it is the pairing with a bool image
  // that is refused.
  expectRefusal([&] { greyDilation(mask, Footprint(one, {2.0})); }, "structure values need a numeric image");
  expectRefusal([&] { morphologicalGradient(mask, Footprint(one)); }, "bool image has no difference");
  expectRefusal([&] { greyErosion(image, Footprint(Neighborhood(2))); }, "footprint has no neighbors");
}

// The expectations fit a centre at size / 2 + origin in each dimension. For size 3, origin 1 gives
// index 2, still inside, and origin 2 gives 3, outside. For size 2, origin -1 gives 0 and origin
// -2 gives -1.
TEST(FootprintArguments, OriginsOutsideTheArrayAndMismatchedValuesAreRefused) {
  const std::vector<std::uint8_t> ones(6, 1);
  const ConstImageView mask(ones.data(), {3, 2});
  EXPECT_EQ(Footprint::fromMask(mask, {1, 0}).numNeighbors(), 6u);
  // The centre falls on element (0, 0), so the first neighbor has zero offsets.
  EXPECT_EQ(Footprint::fromMask(mask, {-1, -1}).offsets()[0], (Neighborhood::Offsets{0, 0}));
  expectRefusal([&] { Footprint::fromMask(mask, {2, 0}); }, "puts the centre outside dimension 0 of size 3");
  expectRefusal([&] { Footprint::fromMask(mask, {0, -2}); }, "outside dimension 1 of size 2");
  expectRefusal([&] { Footprint::fromMask(mask, {0}); }, "origin has 1 entries for a 2-dimensional array");
  Neighborhood two(1);
  two.addNeighbor({0});
  two.addNeighbor({1});
  expectRefusal([&] { Footprint(two, {1.0}); }, "1 values for 2 neighbors");
  expectRefusal([&] { Footprint::fromWeights(mask); }, "weights must be float64, not uint8");
}

TEST(ViewArguments, InconsistentViewsAreRefused) {
  std::vector<float> data(4);
  expectRefusal([&] { ConstImageView(data.data(), ElementType::float32, {2, 2}, {1}); },
                "1 strides for 2 dimensions");
  expectRefusal([&] { ConstImageView(nullptr, ElementType::float32, {2}); }, "null data");
  expectRefusal([&] { ImageView(data.data(), ElementType::float32, {2, 2}, {1, 0}); },
                "zero stride in dimension 1");
  // Null data is accepted when a size is 0, since such a view has no pixel to read.
  EXPECT_NO_THROW(ConstImageView(nullptr, ElementType::float32, {0, 3}));
  expectRefusal([&] {
    // The footprint has no dimensions either, so the ranks agree and the refusal is about the
    // missing dimension itself.
    greyDilation(ConstImageView(data.data(), ElementType::float32, {}), Footprint(Neighborhood(0)));
  }, "at least one dimension");
}

}  // namespace
}  // namespace zvneighborhood::ops
