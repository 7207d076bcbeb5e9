// The size bounds of views and images, and what empty images cost: views
// whose pixel count, size or byte span passes 2^63 - 1 are refused with
// std::length_error, as the core refuses such images; an empty image of any
// shape takes every operation no time and no memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "zvneighborhood/ops/BinaryMorphology.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/Morphology.h"
#include "zvneighborhood/ops/RankFilters.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

// Probes the limits of 64-bit extents in views, images and footprints, and the operations on empty
// images. The first test expects a throw where a count, size or byte span passes 2^63 - 1, then
// builds views at the bounds. The second does the like for footprint origins and offsets near the
// ends of int64. The last runs the operations on null data with one size of 0 and the other up to
// 2^63 - 1, so memory in proportion to a size could not be had.
constexpr std::size_t kLargest = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
constexpr std::size_t k2p = std::size_t{1} << 61;
// Signed, as strides are; twice this and its negative still fit ptrdiff_t.
constexpr std::ptrdiff_t kFar = std::ptrdiff_t{1} << 61;

TEST(ExtentLimits, ViewsAndImagesBeyondTwoToThe63AreRefused) {
  // Gives the views an address that is not null. They claim far more than this word holds, so
  // nothing may be read through them.
  std::uint64_t word = 0;
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      // 8 * 8 * (2^61 + 1) * 8 wraps to 512.
      {"wrapping count", [] { ConstImageView(&k2p, ElementType::uint8, {8, 8, k2p + 1, 8}); }},
      {"wrapping count, writable", [&] { ImageView(&word, ElementType::uint8, {8, 8, k2p + 1, 8}); }},
      {"wrapping count, image", [] { Image(ElementType::uint8, {8, 8, k2p + 1, 8}); }},
      {"count 2^64, null data",
       [] { ConstImageView(nullptr, ElementType::uint8, {1ull << 32, 1ull << 32}); }},
      {"count 2^63", [&] { ConstImageView(&word, ElementType::boolean, {1ull << 62, 2}); }},
      {"size 2^63 beside a 0", [] { ConstImageView(nullptr, ElementType::uint8, {0, kLargest + 1}); }},
      {"bytes 2^64", [&] { ConstImageView(&word, ElementType::float64, {1ull << 61, 1}); }},
      {"image of 2^64 bytes", [] { Image(ElementType::float64, {1ull << 61}); }},
      {"strided span 2^63 + 1", [&] {
         // Strides of 2^62 and -2^62 over two pixels each reach from -2^62 to 2^62, a span of 2^63
         // + 1 bytes for only four pixels.
         ConstImageView(&word, ElementType::uint8, {2, 2}, {kFar << 1, -(kFar << 1)});
       }},
      {"most negative stride",
       [&] {
         // The magnitude of this stride is 2^63, which has no positive ptrdiff_t, so it cannot be
         // negated to measure the span.
         ConstImageView(&word, ElementType::uint8, {2}, {std::numeric_limits<std::ptrdiff_t>::min()});
       }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.make(), std::length_error) << c.what;

  // At the bounds, and empty images of any sizes up to them.
  EXPECT_NO_THROW(ConstImageView(&word, ElementType::uint8, {kLargest}, {0}));
  // The refused shape again with strides of 2^61: the span is 2^62 + 1 bytes and fits.
  EXPECT_NO_THROW(ConstImageView(&word, ElementType::uint8, {2, 2}, {kFar, -kFar}));
  EXPECT_NO_THROW(ConstImageView(nullptr, ElementType::uint8, {0, kLargest}));
  const ConstImageView empty(nullptr, ElementType::uint8, {1ull << 40, 1ull << 40, 0, 3});
  EXPECT_EQ(empty.numPixels(), 0u);
  // A stride is the product of the sizes before it. The third would be 2^80, whose low 64 bits are
  // 0, and the fourth is 0 through the size of 0 before it.
  EXPECT_EQ(empty.strides(), (std::vector<std::ptrdiff_t>{1, std::ptrdiff_t{1} << 40, 0, 0}));
  EXPECT_EQ(ConstImageView(&word, ElementType::uint8, {2, 0, 3}).strides(),
            (std::vector<std::ptrdiff_t>{1, 2, 0}));
}

TEST(ExtentLimits, FootprintOriginsAndOffsetsAtTheInt64LimitsAreRefused) {
  const std::vector<std::uint8_t> ones(6, 1);
  const ConstImageView mask(ones.data(), {3, 2});
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // All four origins lie far outside the 3 by 2 mask. For {0, kMin + 1}, mask subscript 1 minus
  // the origin would be 2^63, one more than int64 holds.
  for (const std::vector<std::int64_t>& origin :
       std::vector<std::vector<std::int64_t>>{{kMax, 0}, {0, kMax}, {kMin, 0}, {0, kMin + 1}})
    EXPECT_THROW(Footprint::fromMask(mask, origin), std::invalid_argument);
  Neighborhood lowest(2);
  // Negating kMin would give 2^63, so this offset has no reflection in int64. kMax below does have
  // one, -kMax, and is accepted.
  lowest.addNeighbor({kMin, 1});
  EXPECT_THROW(Footprint{lowest}, std::invalid_argument);
  Neighborhood highest(2);
  highest.addNeighbor({kMax, 1});
  EXPECT_EQ(Footprint(highest).reflected().offsets()[0], (Neighborhood::Offsets{-kMax, -1}));
}

// All nine offsets, the centre included, with dimension 0 running fastest.
Footprint box3x3() {
  Neighborhood box(2);
  for (std::int64_t y = -1; y <= 1; ++y)
    for (std::int64_t x = -1; x <= 1; ++x) box.addNeighbor({x, y});
  return Footprint(box);
}

// Every operation, in both its forms, over an empty image: each would run
// out of memory if it took any in proportion to a size.
TEST(ExtentLimits, EmptyImagesOfAnyShapeCostNothing) {
  const Footprint box = box3x3();
  const std::size_t huge = std::size_t{1} << 62;
  // The 0 stands both after and before a large size, since a running product of the sizes reaches
  // 2^62 in one order and stays 0 in the other.
  for (const std::vector<std::size_t>& sizes :
       std::vector<std::vector<std::size_t>>{{huge, 0}, {0, huge}, {kLargest, 0}}) {
    const ConstImageView in(nullptr, ElementType::float64, sizes);
    const ImageView out(nullptr, ElementType::float64, sizes);
    const ImageView labels(nullptr, ElementType::int32, sizes);
    const ImageView truth(nullptr, ElementType::boolean, sizes);
    FilterOptions options;
    options.mode = BoundaryMode::mirror;
    // The lambdas refer to this iteration's views and options, so they have to run before it ends.
    // Some are given a view to write to; others take none, and what they return is dropped.
    const std::function<void()> operations[] = {
        [&] { greyErosion(in, out, box, options); },
        [&] { greyDilation(in, box, options); },
        [&] { greyOpening(in, out, box, options); },
        [&] { greyClosing(in, box, options); },
        [&] { whiteTopHat(in, out, box, options); },
        [&] { blackTopHat(in, box, options); },
        [&] { morphologicalGradient(in, out, box, options); },
        [&] { correlate(in, out, box, options); },
        [&] { convolve(in, box, ElementType::float32, options); },
        [&] { rankFilter(in, out, box, 3, options); },
        [&] { medianFilter(in, box, options); },
        [&] { percentileFilter(in, out, box, 20, options); },
        [&] { binaryErosion(in, truth, box); },
        [&] { binaryDilation(in, box); },
        [&] { binaryOpening(in, truth, box); },
        [&] { binaryClosing(in, box); },
        [&] { binaryPropagation(in, truth, box); },
        [&] { binaryFillHoles(in, box); },
        [&] { EXPECT_EQ(labelComponents(in, labels, box), 0u); },
        [&] { EXPECT_EQ(labelRegions(in, box, 0.0).numComponents, 0u); },
        [&] { labelEquivalencesAcrossFace(labels, labels, 0, box); },
        [&] { reconstruction(in, in, box, ReconstructionMethod::dilation); },
        [&] { reconstruction(out, ConstImageView(nullptr, ElementType::float64, sizes), out, box); },
    };
    for (std::size_t i = 0; i < std::size(operations); ++i)
      EXPECT_NO_THROW(operations[i]()) << "operation " << i << ", sizes " << sizes[0] << " x " << sizes[1];
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
