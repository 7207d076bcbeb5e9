// Whole-image histograms and extremes against plain models: integer bins
// counted value by value (wrapping lowest for uint64), equal bins found by
// searching the edges (what numpy's scaled rule must agree with), the
// extremes by a scan; on contiguous and strided views of every type, with
// the same counts for every thread count, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "StridedStorage.h"
#include "zvneighborhood/ops/ImageHistogram.h"

namespace zvneighborhood::ops {
namespace {

// 805 pixels. The loops below multiply exactly three sizes and plant values by pixel number, so
// changing the shape means checking them too.
const std::vector<std::size_t> kSizes{23, 7, 5};

// Draws pixels between low and high, both possible for integers; bool ignores the limits. The same
// seed gives the same sequence of draws.
template <class T>
Stored<T> randomImage(std::mt19937_64& random, bool strided, T low, T high) {
  Stored<T> image(kSizes, strided);
  const std::size_t count = kSizes[0] * kSizes[1] * kSizes[2];
  for (std::size_t p = 0; p < count; ++p) {
    if constexpr (std::is_floating_point_v<T>) {
      image.at(p) = low + (high - low) * std::uniform_real_distribution<T>(0, 1)(random);
    } else if constexpr (std::is_same_v<T, bool>) {
      image.at(p) = random() % 2 == 1;
    } else {
      // The sum is taken modulo the type's width: for int8 from -128 to 127 a draw of 200 becomes
      // -56, and -128 - 56 wraps to 72, which is -128 + 200. The range must not span all 64 bits,
      // or the modulus would wrap to 0, and for int64 high - low must itself fit.
      image.at(p) = static_cast<T>(low + static_cast<T>(random() % (static_cast<std::uint64_t>(high - low) + 1)));
    }
  }
  return image;
}

template <class T>
void checkIntegerHistogram(std::uint64_t seed, T low, T high) {
  std::mt19937_64 random(seed);
  for (const bool strided : {false, true}) {
    Stored<T> image = randomImage<T>(random, strided, low, high);
    // Bins from one past the least value to one before the greatest: the
    // values at either end are not counted.
    const auto lowest = static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + 1);
    // For 100 to 140 this gives 39 bins, 101 to 139. The range needs at least one value strictly
    // between its ends, or no bin is left.
    const std::size_t numBins = static_cast<std::size_t>(static_cast<std::uint64_t>(high - low)) - 1;
    std::vector<std::int64_t> expected(numBins, 0);
    for (std::size_t p = 0; p < kSizes[0] * kSizes[1] * kSizes[2]; ++p) {
      // Unsigned subtraction lets one comparison reject both sides: with lowest 101 and 39 bins,
      // 100 wraps to 2^64 - 1 and 140 gives 39, neither below 39. It also holds for uint64 values
      // whose lowest is negative as an int64.
      const std::uint64_t offset = static_cast<std::uint64_t>(image.at(p)) - static_cast<std::uint64_t>(lowest);
      if (offset < numBins) ++expected[offset];
    }
    for (const unsigned threads : {1u, 4u})
      EXPECT_EQ(integerHistogram(image.view(), lowest, numBins, threads), expected)
          << "strided " << strided << ", threads " << threads;
  }
}

TEST(ImageHistogram, IntegerBinsCountEachValueInRange) {
  checkIntegerHistogram<std::int8_t>(1, -128, 127);
  checkIntegerHistogram<std::uint16_t>(2, 100, 140);
  checkIntegerHistogram<std::int32_t>(3, -20, 20);
  checkIntegerHistogram<std::int64_t>(4, -5, 30);
  // Values past 2^63 - 1: lowest given by its bit pattern.
  checkIntegerHistogram<std::uint64_t>(5, (std::uint64_t{1} << 63) + 3, (std::uint64_t{1} << 63) + 40);
  // For bool, bin 0 counts false and bin 1 true, so the first count must be the pixels left over
  // from the second.
  std::mt19937_64 random(6);
  Stored<bool> flags = randomImage<bool>(random, true, false, true);
  std::int64_t set = 0;
  for (std::size_t p = 0; p < kSizes[0] * kSizes[1] * kSizes[2]; ++p) set += flags.at(p);
  EXPECT_EQ(integerHistogram(flags.view(), 0, 2),
            (std::vector<std::int64_t>{static_cast<std::int64_t>(flags.view().numPixels()) - set, set}));
}

// The bin of value among edges by search: edges[k] <= value < edges[k + 1],
// the last bin closed; -1 outside.
template <class B>
std::ptrdiff_t searchedBin(const std::vector<B>& edges, B value) {
  // Written as a negation so that NaN, for which both comparisons are false, also returns -1.
  if (!(value >= edges.front() && value <= edges.back())) return -1;
  // The first edge greater than value ends its bin. With edges 0, 1, 2, value 1 finds index 2 and
  // so bin 1; value 2 finds the end, giving 2, which the minimum below brings back to the last
  // bin, 1.
  const auto above = std::upper_bound(edges.begin(), edges.end(), value);
  const auto bin = std::distance(edges.begin(), above) - 1;
  return std::min<std::ptrdiff_t>(bin, static_cast<std::ptrdiff_t>(edges.size()) - 2);
}

// numpy's edges: linspace computed in B, and its scale.
template <class B>
std::vector<B> linspace(B first, B last, std::size_t numBins) {
  std::vector<B> edges(numBins + 1);
  const B step = (last - first) / static_cast<B>(numBins);
  for (std::size_t k = 0; k <= numBins; ++k) edges[k] = first + static_cast<B>(k) * step;
  // Rounding in first + numBins * step can miss last, so the closing edge is set exactly.
  edges.back() = last;
  return edges;
}

// T is the pixel type and B the type in which edges, scale and comparisons are computed; B has to
// match precision, or model and library could round a value near an edge into different bins.
template <class T, class B>
void checkEqualBins(std::uint64_t seed, BinPrecision precision) {
  std::mt19937_64 random(seed);
  for (const std::size_t numBins : {std::size_t{1}, std::size_t{7}, std::size_t{256}}) {
    for (const bool strided : {false, true}) {
      Stored<T> image = randomImage<T>(random, strided, T(-3), T(90));
      // Edges inside the values' range, some values on an edge, one NaN.
      const std::vector<B> edges = linspace<B>(B(-1.5), B(77.25), numBins);
      // Edges are planted at every third pixel. With 256 bins the last goes to pixel 768, which
      // leaves pixel 804 free for the NaN; more than 268 bins would index past the image. Integer
      // types truncate the edge, so only whole ones, such as 21 with 7 bins, fall exactly on it.
      const std::size_t count = kSizes[0] * kSizes[1] * kSizes[2];
      // (Only the edges the element type holds: -1.5 is no uint8.)
      for (std::size_t k = 0; k < edges.size() && k < count; ++k)
        if (edges[k] >= static_cast<B>(std::numeric_limits<T>::lowest())) image.at(k * 3) = static_cast<T>(edges[k]);
      if constexpr (std::is_floating_point_v<T>) image.at(count - 1) = std::numeric_limits<T>::quiet_NaN();
      std::vector<std::int64_t> expected(numBins, 0);
      for (std::size_t p = 0; p < count; ++p) {
        const std::ptrdiff_t bin = searchedBin(edges, static_cast<B>(image.at(p)));
        if (bin >= 0) ++expected[static_cast<std::size_t>(bin)];
      }
      const std::vector<double> edgeValues(edges.begin(), edges.end());
      // Divided in B and only then widened, so that for float the scale carries float rounding; 7
      // bins over 78.75 give about 0.089.
      const double scale = static_cast<double>(static_cast<B>(numBins) / (edges.back() - edges.front()));
      for (const unsigned threads : {1u, 3u})
        EXPECT_EQ(uniformHistogram(image.view(), edgeValues, scale, precision, threads), expected)
            << numBins << " bins, strided " << strided << ", threads " << threads;
    }
  }
}

TEST(ImageHistogram, EqualBinsAgreeWithTheEdges) {
  checkEqualBins<float, float>(11, BinPrecision::float32);
  checkEqualBins<double, double>(12, BinPrecision::float64);
  checkEqualBins<std::int16_t, double>(13, BinPrecision::float64);
  checkEqualBins<std::uint8_t, double>(14, BinPrecision::float64);
}

template <class T>
void checkExtremes(std::uint64_t seed, T low, T high) {
  std::mt19937_64 random(seed);
  for (const bool strided : {false, true}) {
    Stored<T> image = randomImage<T>(random, strided, low, high);
    const std::size_t count = kSizes[0] * kSizes[1] * kSizes[2];
    // Starting from a real pixel rather than 0 keeps ranges that lie wholly on one side of zero,
    // such as -2 to -1, honest.
    T least = image.at(0), greatest = image.at(0);
    for (std::size_t p = 0; p < count; ++p) {
      least = std::min(least, image.at(p));
      greatest = std::max(greatest, image.at(p));
    }
    for (const unsigned threads : {1u, 4u}) {
      // Cleared for each thread count, so that a result left by the previous call cannot pass for
      // a new one.
      T found[2] = {};
      imageExtremes(image.view(), ImageView(found, {2}), threads);
      EXPECT_EQ(found[0], least) << "strided " << strided;
      EXPECT_EQ(found[1], greatest) << "strided " << strided;
    }
  }
}

TEST(ImageHistogram, ExtremesEqualAScan) {
  checkExtremes<std::uint8_t>(21, 3, 250);
  // Half the minimum keeps high - low within int64 in randomImage; the uint64 limits below
  // likewise stop short of the full range to keep its modulus nonzero.
  checkExtremes<std::int64_t>(22, std::numeric_limits<std::int64_t>::min() / 2, 7);
  checkExtremes<std::uint64_t>(23, 1, std::numeric_limits<std::uint64_t>::max() - 1);
  checkExtremes<float>(24, -1e30f, 1e30f);
  checkExtremes<double>(25, -2.0, -1.0);
  checkExtremes<bool>(26, false, true);
  // A single pixel, and a NaN anywhere, in a row of any length.
  const double one = -4.5;
  double found[2] = {};
  imageExtremes(ConstImageView(&one, {1}), ImageView(found, {2}));
  EXPECT_EQ(found[0], one);
  EXPECT_EQ(found[1], one);
  // NaN comes first, in the middle and last of eleven values. A scan by comparisons alone would
  // drop a later NaN, since comparing with it is false, yet both extremes must be NaN wherever it
  // stands.
  for (const std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{10}}) {
    std::vector<double> values{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
    values[at] = std::nan("");
    imageExtremes(ConstImageView(values.data(), {values.size()}), ImageView(found, {2}));
    EXPECT_TRUE(std::isnan(found[0]) && std::isnan(found[1])) << at;
  }
}

// The calls mostly break one condition at a time: a float image for integer bins, no bins, then
// edges that are too few, descending or NaN. For the extremes it is an image without pixels, an
// output of another type, and an output of three elements instead of two.
TEST(ImageHistogram, Refusals) {
  const std::vector<float> values{1, 2, 3};
  const ConstImageView image(values.data(), {values.size()});
  EXPECT_THROW(integerHistogram(image, 0, 4), std::invalid_argument);
  const std::vector<std::int32_t> integers{1, 2};
  EXPECT_THROW(integerHistogram(ConstImageView(integers.data(), {2}), 0, 0), std::invalid_argument);
  for (const std::vector<double>& edges : {std::vector<double>{1}, std::vector<double>{2, 1},
                                           std::vector<double>{0, std::nan("")}})
    EXPECT_THROW(uniformHistogram(image, edges, 1.0, BinPrecision::float32), std::invalid_argument);
  float two[2];
  double wrongType[2];
  float three[3];
  EXPECT_THROW(imageExtremes(ConstImageView(values.data(), {0}), ImageView(two, {2})), std::invalid_argument);
  EXPECT_THROW(imageExtremes(image, ImageView(wrongType, {2})), std::invalid_argument);
  EXPECT_THROW(imageExtremes(image, ImageView(three, {3})), std::invalid_argument);
}

}  // namespace
}  // namespace zvneighborhood::ops
