// The double-to-element conversion against the values scipy.ndimage 1.10
// writes (correlate of these values with the weight [1.0] into each output
// type, Debian's python3-scipy on x86-64).
#include "src/ops/engine/CastFromDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zvneighborhood::ops {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The expected lists below match these 24 values by position, so a value added, removed or moved
// here needs the same change in each list.
const std::vector<double> kValues = {2.7,  -2.7,     300.5,   -300.5, 1e10,  -1e10,   3e9,
                                     5e9,  1e19,     2e19,    -1.0,   kNaN,  kInf,    -kInf,
                                     32768.0, 65535.9, 127.5, -128.9, 9.3e18, -1e30, -1e19,
                                     -9.3e18, -0.5,    1.9e19};

template <class T>
void expectCasts(const std::vector<T>& expected) {
  // Must stop the function on a mismatch, because the loop indexes expected by the length of
  // kValues.
  ASSERT_EQ(expected.size(), kValues.size());
  for (std::size_t i = 0; i < kValues.size(); ++i)
    EXPECT_EQ(castFromDouble<T>(kValues[i]), expected[i]) << "value " << kValues[i];
}

TEST(CastFromDouble, NarrowIntegersKeepTheLowBitsOfA32BitTruncation) {
  // 300.5 truncates to 300, whose low 8 bits are 44. 1e10 does not fit 32 bits and becomes the
  // lowest int32, whose low bits are 0.
  expectCasts<std::int8_t>({2, -2, 44, -44, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 127, -128, 0,
                            0, 0, 0, 0, 0});
  expectCasts<std::uint8_t>({2, 254, 44, 212, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 127, 128,
                             0, 0, 0, 0, 0, 0});
  expectCasts<std::int16_t>({2, -2, 300, -300, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -32768, -1, 127,
                             -128, 0, 0, 0, 0, 0, 0});
  expectCasts<std::uint16_t>({2, 65534, 300, 65236, 0, 0, 0, 0, 0, 0, 65535, 0, 0, 0, 32768,
                              65535, 127, 65408, 0, 0, 0, 0, 0, 0});
  const std::int32_t low = std::numeric_limits<std::int32_t>::min();
  // Here the lowest int32 itself shows, for NaN, the infinities and each value out of range.
  expectCasts<std::int32_t>({2, -2, 300, -300, low, low, low, low, low, low, -1, low, low, low,
                             32768, 65535, 127, -128, low, low, low, low, 0, low});
}

TEST(CastFromDouble, Uint32AndInt64GoThroughA64BitTruncation) {
  // 1e10 fits 64 bits and keeps its low 32: 10000000000 - 2 * 4294967296 = 1410065408. From 1e19
  // on, the lowest int64 takes over and leaves 0.
  expectCasts<std::uint32_t>({2u, 4294967294u, 300u, 4294966996u, 1410065408u, 2884901888u,
                              3000000000u, 705032704u, 0u, 0u, 4294967295u, 0u, 0u, 0u, 32768u,
                              65535u, 127u, 4294967168u, 0u, 0u, 0u, 0u, 0u, 0u});
  const std::int64_t low = std::numeric_limits<std::int64_t>::min();
  expectCasts<std::int64_t>({2, -2, 300, -300, 10000000000, -10000000000, 3000000000, 5000000000,
                             low, low, -1, low, low, low, 32768, 65535, 127, -128, low, low, low,
                             low, 0, low});
}

TEST(CastFromDouble, Uint64WrapsNegativeValuesAndZeroesTheRest) {
  // Negative values wrap modulo 2^64 even below the int64 range: -1e19 gives 18446744073709551616
  // - 10000000000000000000 = 8446744073709551616. 2e19, -1e30 and the infinities give 0, while NaN
  // gives 2^63.
  expectCasts<std::uint64_t>({2u, 18446744073709551614u, 300u, 18446744073709551316u,
                              10000000000u, 18446744063709551616u, 3000000000u, 5000000000u,
                              10000000000000000000u, 0u, 18446744073709551615u,
                              9223372036854775808u, 0u, 0u, 32768u, 65535u, 127u,
                              18446744073709551488u, 9300000000000000000u, 0u,
                              8446744073709551616u, 9146744073709551616u, 0u, 0u});
}

TEST(CastFromDouble, FloatingPointRoundsToNearest) {
  EXPECT_EQ(castFromDouble<float>(2.7), 2.7f);
  // NaN compares unequal to itself, so it is tested with isnan and not by EXPECT_EQ.
  EXPECT_TRUE(std::isnan(castFromDouble<float>(kNaN)));
  // 1e300 is beyond the largest float and becomes infinity.
  EXPECT_EQ(castFromDouble<float>(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(castFromDouble<double>(-0.5), -0.5);
}

}  // namespace
}  // namespace zvneighborhood::ops
