// The separable filters against a brute-force model: random images of 1 to
// 4 dimensions, every element type in and out, mode per pass, window,
// origin and cval, chains over several dimensions with the passes held in
// the output's type, lines filtered sixteen at a time and one by one, in
// place, 1 to 4 threads, against SeparableModel.h's scipy computation
// pixel by pixel, to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "RandomCases.h"
#include "SeparableModel.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/SeparableFilters.h"

namespace zvneighborhood::ops {
namespace {

// Converts each value to Out and back to double, so the model's next pass starts from what an
// output of that type could hold, not from the unrounded sum.
template <class Out>
std::vector<double> heldIn(const std::vector<double>& values) {
  std::vector<double> held;
  for (double v : values) held.push_back(static_cast<double>(castFromDouble<Out>(v)));
  return held;
}

// Runs one random chain through the library and through the model. Failed assertions return from
// this function alone, so the caller's remaining cases still run.
template <class In, class Out>
void checkCase(Random& random, bool box) {
  std::vector<std::size_t> sizes(1 + below(random, 4));
  for (std::size_t& size : sizes) size = 1 + below(random, sizes.size() == 1 ? 30 : 6);
  // Now and then an extent past the 16 lines filtered at once, with a tail.
  if (below(random, 2) == 0) sizes[below(random, sizes.size())] = 17 + below(random, 20);
  Image image(ElementTypeOf<In>::value, sizes);  // not a vector: vector<bool> has no data()
  In* const pixels = image.data<In>();
  std::vector<double> values(image.view().numPixels());
  for (std::size_t p = 0; p < values.size(); ++p) {
    // Values 0 to 19 fit every element type, and bool gets 0 or 1. The model's copy is read back
    // from the stored pixel, so both sides start from equal input.
    pixels[p] = static_cast<In>(below(random, std::is_same_v<In, bool> ? 2 : 20));
    values[p] = static_cast<double>(pixels[p]);
  }
  FilterOptions options;
  // Quarters from 0 to 2 are exact in binary, and most are not whole numbers, so a cval rounded to
  // an integer pixel type would show.
  options.cval = static_cast<double>(below(random, 9)) / 4;
  options.threads = static_cast<unsigned>(1 + below(random, 4));
  // Up to one pass more than there are dimensions, so the longest chains must filter some
  // dimension twice.
  std::vector<LineWeights> passes(1 + below(random, sizes.size() + 1));
  std::vector<LineBox> boxes;
  for (LineWeights& pass : passes) {
    pass.dimension = below(random, sizes.size());
    pass.mode = kModes[below(random, 6)];
    const std::size_t n = 1 + below(random, 7);
    // Keeps the pixel itself inside the window: for n = 4 the origin runs from -2 to 1, which puts
    // the window at offsets 0 to 3 through -3 to 0.
    pass.origin =
        static_cast<std::ptrdiff_t>(below(random, n)) - static_cast<std::ptrdiff_t>(n / 2);
    // Thirds are mostly inexact in binary, so a different order or grouping of the sum can change
    // the last bits. For a box the filter never sees these weights; their count still feeds the
    // failure message.
    for (std::size_t k = 0; k < n; ++k)
      pass.weights.push_back(box ? 1.0 / static_cast<double>(n)
                                 : static_cast<double>(below(random, 17)) / 3 - 2);
    boxes.push_back(LineBox{pass.dimension, n, pass.origin, pass.mode});
  }
  std::vector<double> expected = values;
  // The conversion to Out belongs inside the loop: converting only after the last pass would carry
  // fractions between passes that an integer output drops.
  for (std::size_t p = 0; p < passes.size(); ++p)
    expected = heldIn<Out>(box ? model::meanPass(expected, sizes, boxes[p], options.cval)
                               : model::correlationPass(expected, sizes, passes[p], options.cval));
  std::vector<Out> result(values.size());
  const ConstImageView input(pixels, sizes);
  const ImageView output(result.data(), sizes);
  if (box)
    uniformFilter(input, output, boxes, options);
  else
    correlateSeparable(input, output, passes, options);
  for (std::size_t p = 0; p < result.size(); ++p)
    ASSERT_EQ(static_cast<double>(result[p]), expected[p])
        << "pixel " << p << " of a " << sizes.size() << "-d image, " << passes.size()
        << " passes, first along " << passes[0].dimension << " of "
        << passes[0].weights.size() << ", mode " << static_cast<int>(passes[0].mode)
        << (box ? ", box" : "");
}

TEST(SeparableFilters, MatchTheModelOnRandomCases) {
  // One generator runs through all type pairs, so adding or removing a case changes the random
  // input of those after it.
  Random random(18);
  for (ElementType inType : kTypes)
    for (ElementType outType : kTypes) {
      // The generic lambdas use their arguments only for their types, which become In and Out.
      dispatchElementType(inType, [&](auto in) {
        dispatchElementType(outType, [&](auto out) {
          if constexpr (!std::is_same_v<decltype(out), bool>)  // bool outputs are refused
            for (int trial = 0; trial < 8; ++trial)
              checkCase<decltype(in), decltype(out)>(random, trial % 2 == 0);
        });
      });
    }
}

TEST(SeparableFilters, InPlaceEqualsApart) {
  std::vector<float> image(9 * 7);
  for (std::size_t p = 0; p < image.size(); ++p) image[p] = static_cast<float>((p * 37) % 11);
  std::vector<float> apart(image.size());
  // One symmetric and one antisymmetric kernel, along different dimensions, so the second pass
  // reads what the first produced.
  const std::vector<LineWeights> passes = {{0, {0.25, 0.5, 0.25}, 0, BoundaryMode::reflect},
                                           {1, {-1.0, 0.0, 1.0}, 0, BoundaryMode::wrap}};
  // The separate output has to be computed first, because the next call overwrites the image.
  correlateSeparable(ConstImageView(image.data(), {9, 7}), ImageView(apart.data(), {9, 7}), passes);
  correlateSeparable(ConstImageView(image.data(), {9, 7}), ImageView(image.data(), {9, 7}), passes);
  EXPECT_EQ(image, apart);
}

TEST(SeparableFilters, RefuseBadArguments) {
  std::vector<float> values(6);
  // Input and output share one buffer, so each refusal below comes from the one argument that is
  // wrong.
  const ConstImageView input(values.data(), {3, 2});
  const ImageView output(values.data(), {3, 2});
  std::uint8_t flags[6] = {};
  EXPECT_THROW(correlate1d(input, output, {}, 0), std::invalid_argument);
  EXPECT_THROW(correlate1d(input, output, {1.0}, 2), std::invalid_argument);
  // With two weights, origin 1 would read offsets -2 and -1, leaving out the pixel itself.
  EXPECT_THROW(correlate1d(input, output, {1.0, 2.0}, 0, 1), std::invalid_argument);
  // The pixel count matches, 6 on both sides; the shape alone is refused.
  EXPECT_THROW(correlate1d(input, ImageView(values.data(), {2, 3}), {1.0}, 0),
               std::invalid_argument);
  EXPECT_THROW(correlate1d(input, ImageView(reinterpret_cast<bool*>(flags), {3, 2}), {1.0}, 0),
               std::invalid_argument);
  EXPECT_THROW(correlateSeparable(input, output, {}), std::invalid_argument);
  EXPECT_THROW(uniformFilter1d(input, output, 0, 0), std::invalid_argument);
  // For size 4, origin -3 would cover offsets 1 to 4 and miss the pixel, while origin 1 below
  // covers -3 to 0 and is the last one allowed.
  EXPECT_THROW(uniformFilter1d(input, output, 4, 0, -3), std::invalid_argument);
  EXPECT_NO_THROW(uniformFilter1d(input, output, 4, 1, 1));
}

}  // namespace
}  // namespace zvneighborhood::ops
