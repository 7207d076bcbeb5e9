// An output that shares memory with the input, laid over it in any way,
// gets the image a separate output gets: every local operation reads its
// input whole before it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GreyOperations.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace zvneighborhood::ops {
namespace {

constexpr std::size_t kWidth = 6, kHeight = 5, kPixels = kWidth * kHeight;

using Operation = std::function<void(const ConstImageView&, const ImageView&)>;

Footprint lShape() {
  Neighborhood shape(2);
  for (auto offsets : std::vector<Neighborhood::Offsets>{{0, 0}, {-1, 0}, {2, 0}, {0, 1}, {1, -1}})
    shape.addNeighbor(offsets);
  return Footprint(shape);
}

TEST(OutputOverlap, EveryLayoutOverTheInputGivesTheSeparateOutputsImage) {
  FilterOptions options;
  options.mode = BoundaryMode::reflect;
  std::vector<std::pair<std::string, Operation>> operations;
  for (int o = 0; o <= static_cast<int>(GreyOperation::convolve); ++o) {
    const auto operation = static_cast<GreyOperation>(o);
    operations.emplace_back(kGreyOperationNames[o], [=](const ConstImageView& in, const ImageView& out) {
      runGreyOperation(operation, in, out, lShape(), options);
    });
  }
  operations.emplace_back("median", [=](const ConstImageView& in, const ImageView& out) {
    medianFilter(in, out, lShape(), options);
  });
  // Where the output starts, in elements from the input's first, and its
  // strides: one element after or before, reversed over it, the same.
  const auto last = static_cast<std::ptrdiff_t>(kPixels - 1);
  const struct {
    const char* name;
    std::ptrdiff_t start;
    std::vector<std::ptrdiff_t> strides;
  } layouts[] = {{"one past", 1, {1, kWidth}},
                 {"one before", -1, {1, kWidth}},
                 {"reversed", last, {-1, -static_cast<std::ptrdiff_t>(kWidth)}},
                 {"in place", 0, {1, kWidth}}};
  std::vector<std::uint16_t> pixels(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) pixels[i] = static_cast<std::uint16_t>(i * 7919 % 1000);
  for (const auto& [name, operation] : operations) {
    std::vector<std::uint16_t> expected(kPixels);
    operation(ConstImageView(pixels.data(), {kWidth, kHeight}),
              ImageView(expected.data(), {kWidth, kHeight}));
    for (const auto& layout : layouts) {
      // The input at element 1 of the storage, so that either neighbor fits.
      std::vector<std::uint16_t> storage(kPixels + 2, 0);
      std::copy(pixels.begin(), pixels.end(), storage.begin() + 1);
      std::uint16_t* const input = storage.data() + 1;
      const ImageView output(input + layout.start, ElementType::uint16, {kWidth, kHeight}, layout.strides);
      operation(ConstImageView(input, {kWidth, kHeight}), output);
      for (std::size_t y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < kWidth; ++x) {
          const std::ptrdiff_t at = layout.start + static_cast<std::ptrdiff_t>(x) * layout.strides[0] +
                                    static_cast<std::ptrdiff_t>(y) * layout.strides[1];
          ASSERT_EQ(input[at], expected[x + y * kWidth])
              << name << ", " << layout.name << ", pixel " << x << ", " << y;
        }
    }
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
