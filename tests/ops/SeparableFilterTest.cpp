// The separable filters against a brute-force model: random images of 1 to
// 4 dimensions, every element type in and out, mode per pass, window,
// origin and cval, chains over several dimensions with the passes held in
// the output's type, lines filtered sixteen at a time and one by one, in
// place, 1 to 4 threads. Pixels, weights and cval are
// small multiples of 1/4, so that every sum is exact and the model may add
// in any order (the Python suite checks scipy's order to the bit).
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "BruteForceModel.h"
#include "RandomCases.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/SeparableFilters.h"

namespace zvneighborhood::ops {
namespace {

// One pass as its definition reads: out(i) = sum of w[k] * in(i + k - n/2 - o)
// along dimension, cval beyond the border in constant mode, 0 in skip mode.
std::vector<double> modelPass(const std::vector<double>& in, const std::vector<std::size_t>& sizes,
                              const LineWeights& pass, double cval) {
  std::size_t step = 1;
  for (std::size_t k = 0; k < pass.dimension; ++k) step *= sizes[k];
  const auto length = static_cast<std::int64_t>(sizes[pass.dimension]);
  const auto n = static_cast<std::int64_t>(pass.weights.size());
  std::vector<double> out(in.size());
  for (std::size_t p = 0; p < in.size(); ++p) {
    const auto at = static_cast<std::int64_t>(p / step % sizes[pass.dimension]);
    const std::size_t lineStart = p - static_cast<std::size_t>(at) * step;
    double sum = 0;
    for (std::int64_t k = 0; k < n; ++k) {
      const std::int64_t c = model::coordinateFor(pass.mode, at + k - n / 2 - pass.origin, length);
      const double value = c >= 0 ? in[lineStart + static_cast<std::size_t>(c) * step]
                                  : pass.mode == BoundaryMode::constant ? cval : 0.0;
      sum += pass.weights[static_cast<std::size_t>(k)] * value;
    }
    out[p] = sum;
  }
  return out;
}

template <class Out>
std::vector<double> heldIn(const std::vector<double>& values) {
  std::vector<double> held;
  for (double v : values) held.push_back(static_cast<double>(castFromDouble<Out>(v)));
  return held;
}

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
    pixels[p] = static_cast<In>(below(random, std::is_same_v<In, bool> ? 2 : 20));
    values[p] = static_cast<double>(pixels[p]);
  }
  FilterOptions options;
  options.cval = static_cast<double>(below(random, 9)) / 4;
  options.threads = static_cast<unsigned>(1 + below(random, 4));
  // A negative sum held in uint64 wraps near 2^64, where sums are no longer
  // exact: that output type takes nonnegative weights.
  const double negative = std::is_same_v<Out, std::uint64_t> ? 0.0 : 2.0;
  std::vector<LineWeights> passes(1 + below(random, sizes.size() + 1));
  std::vector<LineBox> boxes;
  for (LineWeights& pass : passes) {
    pass.dimension = below(random, sizes.size());
    pass.mode = kModes[below(random, 6)];
    // A box's mean is exact after one pass; a chain of them only with
    // windows of powers of two.
    const std::size_t n = box && passes.size() > 1 ? std::size_t{1} << below(random, 3)
                                                   : 1 + below(random, 7);
    pass.origin =
        static_cast<std::ptrdiff_t>(below(random, n)) - static_cast<std::ptrdiff_t>(n / 2);
    for (std::size_t k = 0; k < n; ++k)
      pass.weights.push_back(box ? 1.0 / static_cast<double>(n)
                                 : static_cast<double>(below(random, 17)) / 4 - negative);
    boxes.push_back(LineBox{pass.dimension, n, pass.origin, pass.mode});
  }
  // The model of a box divides the window's sum.
  std::vector<double> expected = values;
  for (const LineWeights& pass : passes) {
    LineWeights sum = pass;
    if (box) sum.weights.assign(pass.weights.size(), 1.0);
    expected = modelPass(expected, sizes, sum, options.cval);
    if (box)
      for (double& v : expected) v /= static_cast<double>(pass.weights.size());
    expected = heldIn<Out>(expected);
  }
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
  Random random(18);
  for (ElementType inType : kTypes)
    for (ElementType outType : kTypes) {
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
  const std::vector<LineWeights> passes = {{0, {0.25, 0.5, 0.25}, 0, BoundaryMode::reflect},
                                           {1, {-1.0, 0.0, 1.0}, 0, BoundaryMode::wrap}};
  correlateSeparable(ConstImageView(image.data(), {9, 7}), ImageView(apart.data(), {9, 7}), passes);
  correlateSeparable(ConstImageView(image.data(), {9, 7}), ImageView(image.data(), {9, 7}), passes);
  EXPECT_EQ(image, apart);
}

TEST(SeparableFilters, RefuseBadArguments) {
  std::vector<float> values(6);
  const ConstImageView input(values.data(), {3, 2});
  const ImageView output(values.data(), {3, 2});
  std::uint8_t flags[6] = {};
  EXPECT_THROW(correlate1d(input, output, {}, 0), std::invalid_argument);
  EXPECT_THROW(correlate1d(input, output, {1.0}, 2), std::invalid_argument);
  EXPECT_THROW(correlate1d(input, output, {1.0, 2.0}, 0, 1), std::invalid_argument);
  EXPECT_THROW(correlate1d(input, ImageView(values.data(), {2, 3}), {1.0}, 0),
               std::invalid_argument);
  EXPECT_THROW(correlate1d(input, ImageView(reinterpret_cast<bool*>(flags), {3, 2}), {1.0}, 0),
               std::invalid_argument);
  EXPECT_THROW(correlateSeparable(input, output, {}), std::invalid_argument);
  EXPECT_THROW(uniformFilter1d(input, output, 0, 0), std::invalid_argument);
  EXPECT_THROW(uniformFilter1d(input, output, 4, 0, -3), std::invalid_argument);
  EXPECT_NO_THROW(uniformFilter1d(input, output, 4, 1, 1));
}

}  // namespace
}  // namespace zvneighborhood::ops
