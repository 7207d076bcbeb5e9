// Rank filters against a sort-every-window model: random cases of 1 to 5
// dimensions, sizes 0 to 7 (and long dimension-0 rows, so that wide windows
// reach the sliding histogram and the largest networks), footprints of even
// and odd extents with every origin, every mode, type, rank rule, NaN,
// strided and in-place views, every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "RandomCases.h"
#include "RankModel.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

template <class T>
T randomPixel(Random& random, std::size_t spread, bool withNaN) {
  if constexpr (std::is_same_v<T, bool>) {
    return below(random, 2) == 1;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (withNaN && below(random, 8) == 0) return std::numeric_limits<T>::quiet_NaN();
    return static_cast<T>(static_cast<double>(below(random, 2 * spread + 1)) -
                          static_cast<double>(spread)) /
           2;
  } else if (spread > 1000) {
    return static_cast<T>(random());
  } else {
    return static_cast<T>(static_cast<T>(below(random, spread)) -
                          static_cast<T>(std::is_signed_v<T> ? spread / 2 : 0));
  }
}

RankCase randomCase(Random& random) {
  RankCase c{{}, Footprint(Neighborhood(1)), {}, {}, "sizes"};
  const std::size_t numDims = 1 + below(random, 5);
  const bool wide = below(random, 3) == 0 && numDims <= 3;
  std::vector<std::size_t> extents;
  std::vector<std::int64_t> origin;
  for (std::size_t k = 0; k < numDims; ++k) {
    const std::size_t reach = numDims <= 2 ? 8 : numDims == 3 ? 4 : 2;
    c.sizes.push_back(k == 0 && wide ? 20 + below(random, 160)
                                     : below(random, numDims <= 3 ? 8 : 5));
    extents.push_back(1 + below(random, wide ? reach : std::min<std::size_t>(reach, 3)));
    origin.push_back(static_cast<std::int64_t>(below(random, extents.back())) -
                     static_cast<std::int64_t>(extents.back() / 2));
    c.description += " " + std::to_string(c.sizes.back());
  }
  std::size_t cells = 1;
  for (std::size_t extent : extents) cells *= extent;
  std::vector<std::uint8_t> mask(cells);
  const bool dense = below(random, 2) == 0;
  for (std::uint8_t& cell : mask) cell = dense || below(random, 3) != 0;
  mask[below(random, cells)] = 1;
  c.footprint = Footprint::fromMask(ConstImageView(mask.data(), extents), origin);
  const auto n = static_cast<std::int64_t>(c.footprint.numNeighbors());
  c.rule.kind = static_cast<RankRule::Kind>(below(random, 3));
  c.rule.rank = static_cast<std::int64_t>(below(random, static_cast<std::size_t>(2 * n))) - n;
  const double percentiles[] = {0.0, 100.0, -100.0, 50.0, 33.3, -12.5, 99.9, 70.0};
  c.rule.percentile = percentiles[below(random, 8)];
  c.options.mode = kModes[below(random, 6)];
  const double cvals[] = {0.0, 3.0, -1.0, 300.5, 1e10};
  c.options.cval = cvals[below(random, 5)];
  c.description +=
      ", neighbors " + std::to_string(n) + ", rule " +
      std::to_string(static_cast<int>(c.rule.kind)) + " rank " + std::to_string(c.rule.rank) +
      " percentile " + std::to_string(c.rule.percentile) + ", mode " +
      std::to_string(static_cast<int>(c.options.mode)) + ", cval " + std::to_string(c.options.cval);
  return c;
}

// An image whose strides are doubled when asked, in storage of its own.
template <class T>
struct StoredImage {
  StoredImage(const std::vector<std::size_t>& sizes_, bool strided_)
      : sizes(sizes_),
        step(strided_ ? 2 : 1),
        storage(ElementTypeOf<T>::value, {count() * step + 1}) {}
  std::size_t count() const {
    std::size_t total = 1;
    for (std::size_t size : sizes) total *= size;
    return total;
  }
  ImageView view() {
    std::vector<std::ptrdiff_t> strides;
    auto stride = static_cast<std::ptrdiff_t>(step);
    for (std::size_t size : sizes) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    return ImageView(storage.data<T>(), ElementTypeOf<T>::value, sizes, strides);
  }
  T& at(std::size_t pixel) { return storage.data<T>()[pixel * step]; }

  std::vector<std::size_t> sizes;
  std::size_t step;
  Image storage;
};

template <class T>
void checkCase(Random& random, const RankCase& c) {
  const std::size_t spreads[] = {2, 5, 40, 300, 70000, 1u << 20};
  const std::size_t spread = spreads[below(random, 6)];
  StoredImage<T> input(c.sizes, below(random, 3) == 0);
  std::vector<T> pixels;
  for (std::size_t p = 0; p < input.count(); ++p) {
    pixels.push_back(randomPixel<T>(random, spread, below(random, 2) == 0));
    input.at(p) = pixels.back();
  }
  const std::vector<T> expected = rankModel(pixels, c);
  for (unsigned threads : {1u, 2u, 3u, 0u}) {
    FilterOptions options = c.options;
    options.threads = threads;
    const bool inPlace = threads == 3 && below(random, 2) == 0;
    StoredImage<T> output(c.sizes, below(random, 3) == 0);
    if (inPlace) {
      for (std::size_t p = 0; p < pixels.size(); ++p) output.at(p) = pixels[p];
      runRankFilter(c, output.view(), output.view(), options);
    } else {
      runRankFilter(c, input.view(), output.view(), options);
    }
    for (std::size_t p = 0; p < expected.size(); ++p)
      ASSERT_TRUE(model::sameValue(output.at(p), expected[p]))
          << c.description << ", threads " << threads << (inPlace ? ", in place" : "") << ", pixel "
          << p << ": " << +output.at(p) << " instead of " << +expected[p];
  }
}

TEST(RankDifferential, EveryFilterMatchesTheSortingModel) {
  Random random(4242);
  for (int round = 0; round < 3000; ++round) {
    RankCase c = randomCase(random);
    const ElementType type = kTypes[below(random, 11)];
    c.description += std::string(", ") + elementTypeName(type);
    dispatchElementType(type, [&](auto tag) { checkCase<decltype(tag)>(random, c); });
    if (HasFatalFailure()) return;
  }
}

// An image's sizes and a box footprint over it.
struct BoxShape {
  std::vector<std::size_t> sizes;
  std::vector<std::size_t> extents;
  std::vector<std::int64_t> origin;
};

// The median of the box under mode, cval 3.
RankCase boxCase(const BoxShape& shape, BoundaryMode mode) {
  std::size_t cells = 1;
  for (std::size_t extent : shape.extents) cells *= extent;
  const std::vector<std::uint8_t> mask(cells, 1);
  RankCase c{shape.sizes,
             Footprint::fromMask(ConstImageView(mask.data(), shape.extents), shape.origin),
             {},
             {},
             "box of " + std::to_string(cells) + ", mode " +
                 std::to_string(static_cast<int>(mode))};
  c.options.mode = mode;
  c.options.cval = 3.0;
  return c;
}

// The same under a random rank rule, the percentile one's given.
RankCase boxCaseWithRandomRule(Random& random, const BoxShape& shape, BoundaryMode mode,
                               double percentile) {
  RankCase c = boxCase(shape, mode);
  c.rule.kind = static_cast<RankRule::Kind>(below(random, 3));
  c.rule.rank = static_cast<std::int64_t>(below(random, c.footprint.numNeighbors()));
  c.rule.percentile = percentile;
  return c;
}

// The medians whose networks are wired at compile time, over rows long
// enough for whole vectors of every element type.
TEST(RankDifferential, CommonMediansMatchTheSortingModelOverLongRows) {
  Random random(99);
  const BoxShape shapes[] = {{{150, 3}, {5, 1}, {0, 0}},
                          {{140, 6}, {3, 3}, {0, 0}},
                          {{133, 7}, {3, 3}, {1, -1}},
                          {{150, 8}, {5, 5}, {0, 0}},
                          {{131, 6}, {5, 5}, {-2, 2}}};
  for (const BoxShape& shape : shapes) {
    for (BoundaryMode mode : kModes) {
      const RankCase c = boxCase(shape, mode);
      for (ElementType type : kTypes) {
        dispatchElementType(type, [&](auto tag) { checkCase<decltype(tag)>(random, c); });
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Byte images under footprints of eight rows or more that share one run of
// shifts, which go through column histograms: rows shorter and longer than
// the window, images shorter than the footprint, repeated rows of 3-D
// footprints, every mode, rank rule and origin.
TEST(RankDifferential, TallByteBoxesMatchTheSortingModel) {
  Random random(1818);
  const BoxShape shapes[] = {{{90, 12}, {5, 9}, {0, 0}},
                          {{3, 20}, {7, 8}, {3, -4}},
                          {{41, 5}, {4, 11}, {-2, 5}},
                          {{30, 4, 3}, {3, 3, 3}, {1, 0, -1}},
                          {{25, 6, 2}, {2, 4, 4}, {0, 1, -2}}};
  const ElementType byteTypes[] = {ElementType::uint8, ElementType::int8, ElementType::boolean};
  for (const BoxShape& shape : shapes) {
    for (BoundaryMode mode : kModes) {
      const RankCase c = boxCaseWithRandomRule(random, shape, mode, 70.0);
      for (ElementType type : byteTypes) {
        dispatchElementType(type, [&](auto tag) { checkCase<decltype(tag)>(random, c); });
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Windows of wide elements on both sides of the largest network (256
// inputs; beyond it the ranks of the image's levels), and in skip mode the
// shrunken border windows whose networks are built per count, over rows
// long enough for whole vectors.
TEST(RankDifferential, WideBoxesMatchTheSortingModelAroundTheNetworkLimit) {
  Random random(256);
  const BoxShape shapes[] = {{{45, 12}, {9, 9}, {0, 0}},
                          {{38, 16}, {13, 11}, {-3, 4}},
                          {{40, 17}, {16, 16}, {0, 0}},
                          {{37, 18}, {17, 16}, {8, -7}}};
  const ElementType wideTypes[] = {ElementType::int32, ElementType::uint64, ElementType::float32,
                                   ElementType::float64};
  for (const BoxShape& shape : shapes) {
    for (BoundaryMode mode : kModes) {
      const RankCase c = boxCaseWithRandomRule(random, shape, mode, 30.0);
      const ElementType type = wideTypes[below(random, 4)];
      dispatchElementType(type, [&](auto tag) { checkCase<decltype(tag)>(random, c); });
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RankDifferential, RanksOutsideTheFootprintAreRefused) {
  const std::vector<float> pixels(6, 1.0f);
  const ConstImageView image(pixels.data(), {6});
  const std::vector<std::uint8_t> cells = {1, 1, 0, 1};
  const Footprint three = Footprint::fromMask(ConstImageView(cells.data(), {4}));
  EXPECT_NO_THROW(rankFilter(image, three, -3));
  EXPECT_THROW(rankFilter(image, three, -4), std::invalid_argument);
  EXPECT_THROW(rankFilter(image, three, 3), std::invalid_argument);
  EXPECT_THROW(percentileFilter(image, three, 100.5), std::invalid_argument);
  EXPECT_THROW(percentileFilter(image, three, -100.5), std::invalid_argument);
  EXPECT_THROW(percentileFilter(image, three, std::nan("")), std::invalid_argument);
  const std::vector<std::uint8_t> none = {0, 0};
  EXPECT_THROW(medianFilter(image, Footprint::fromMask(ConstImageView(none.data(), {2}))),
               std::invalid_argument);
  Image other(ElementType::float64, {6});
  EXPECT_THROW(medianFilter(image, other.view(), three), std::invalid_argument);
  const std::vector<std::uint8_t> square(4, 1);
  EXPECT_THROW(medianFilter(image, Footprint::fromMask(ConstImageView(square.data(), {2, 2}))),
               std::invalid_argument);
}

// cval competes unconverted only for footprints that fill their box: one
// whose repeated offsets leave a gap in it converts cval, as a rank filter
// does, and so does one whose box misses the centre.
TEST(RankDifferential, RepeatedOffsetsAreNoBoxForTheUnconvertedCval) {
  const std::vector<std::uint8_t> pixels = {5, 6, 7};
  FilterOptions options;
  options.mode = BoundaryMode::constant;
  options.cval = -1;
  struct Case {
    std::vector<std::int64_t> offsets;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {{{0, 0, 2}, {5, 6, 7}}, {{2, 2, 2}, {7, 255, 255}}, {{-1, 0, 1, 1}, {5, 5, 6}}};
  for (const Case& c : cases) {
    Neighborhood neighborhood(1);
    for (std::int64_t offset : c.offsets) neighborhood.addNeighbor({offset});
    const Footprint footprint(neighborhood);
    const RankCase model{{3}, footprint, {RankRule::Kind::rank, 0, 0.0}, options, ""};
    EXPECT_EQ(rankModel(pixels, model), c.expected);
    std::vector<std::uint8_t> output(3);
    rankFilter(ConstImageView(pixels.data(), {3}), ImageView(output.data(), {3}), footprint, 0, options);
    EXPECT_EQ(output, c.expected) << "offsets " << c.offsets.size();
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
