/*
 * Checks the index arithmetic of NeighborhoodUtilityMethods: conversion between linear indices and
 * subscripts, signed linear offsets, the relative index of a neighbor and the test for the centre.
 * Worked values come first, and exhaustive or random checks then cover the general properties. The
 * strides are written out by hand, so no other part of the library has to work for these tests to
 * mean something.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

using U = NeighborhoodUtilityMethods;
using Offsets = std::vector<std::int64_t>;

// Each stride is the product of the sizes before it: 1, 3, 3 * 4. The last size, 2, does not
// enter, so the strides alone cannot tell that an index lies past the end.
const std::size_t kStrides342[] = {1, 3, 12};  // sizes (3, 4, 2)

TEST(IndexArithmetic, LinearIndexAndSubscriptsConvertBothWays) {
  std::size_t subs[3] = {9, 9, 9};
  // 17 / 12 leaves 5 and 5 / 3 leaves 2, giving (2, 1, 1); back again, 2 + 3 + 12 = 17. The
  // initial nines expose a subscript that was not written.
  U::ind_to_sub(17, 3, kStrides342, subs);
  EXPECT_EQ(std::vector<std::size_t>(subs, subs + 3), (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(U::sub_to_ind(subs, kStrides342, 3), 17u);

  // An index past the last element leaves its excess in the top subscript.
  std::int64_t signedSubs[3] = {9, 9, 9};
  U::ind_to_sub(24, 3, kStrides342, signedSubs);
  EXPECT_EQ(Offsets(signedSubs, signedSubs + 3), (Offsets{0, 0, 2}));
}

TEST(IndexArithmetic, RoundTripOverEveryElement) {
  // The strides are 5, 5 * 2 and 10 * 7, and 70 * 3 = 210 elements bound the loop.
  const std::size_t strides[] = {1, 5, 10, 70};  // sizes (5, 2, 7, 3)
  for (std::size_t index = 0; index < 210; ++index) {
    std::size_t subs[4];
    U::ind_to_sub(index, 4, strides, subs);
    EXPECT_LT(subs[0], 5u);
    EXPECT_LT(subs[1], 2u);
    EXPECT_LT(subs[2], 7u);
    EXPECT_LT(subs[3], 3u);
    EXPECT_EQ(U::sub_to_ind(subs, strides, 4), index);
  }
}

TEST(IndexArithmetic, SignedLinearOffsets) {
  // With strides 1 and 3 this gives -1 + 3 = 2, and the negated offsets give -2.
  const Offsets up{-1, 1, 0};
  const Offsets down{1, -1, 0};
  EXPECT_EQ(U::sub_to_ind_signed(up.data(), kStrides342, 3), 2);
  EXPECT_EQ(U::sub_to_ind_signed(down.data(), kStrides342, 3), -2);
}

// With a count of 0 nothing may be written and the sums are empty, so the index is 0 and the
// neighbor counts as the centre.
TEST(IndexArithmetic, ZeroDimensions) {
  std::size_t untouched = 42;
  U::ind_to_sub(5, 0, kStrides342, &untouched);
  EXPECT_EQ(untouched, 42u);
  std::int64_t offset = 7;
  EXPECT_EQ(U::sub_to_ind(&untouched, kStrides342, 0), 0u);
  EXPECT_EQ(U::sub_to_ind_signed(&offset, kStrides342, 0), 0);
  EXPECT_EQ(U::sub_to_relative_ind(&offset, 0), 0);
  EXPECT_TRUE(U::is_neighborhood_center(&offset, 0));
}

TEST(IndexArithmetic, RelativeIndexWorkedValues) {
  // The expected values use steps of 2m + 1 per dimension, where m is the largest absolute offset
  // of the neighbor. For (3, -2, 0) the step is 7 and the index 3 - 2 * 7 = -11; for (0, 2) it is
  // 5, giving 10.
  const struct {
    Offsets offsets;
    std::int64_t expected;
  } cases[] = {
      {{0, 0}, 0}, {{1, 0}, 1},   {{-1, 0}, -1}, {{0, 1}, 3},         {{1, -1}, -2},
      {{-1, 1}, 2}, {{2, 0}, 2},  {{-2, 1}, 3},  {{0, 2}, 10},        {{3, -2, 0}, -11},
      {{1, 1, 1}, 13}, {{0, 0, -1}, -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.offsets));
    EXPECT_EQ(U::sub_to_relative_ind(c.offsets.data(), c.offsets.size()), c.expected);
  }
}

// The property the rest of the library relies on, over random neighbors:
// the relative index has the sign of the highest nonzero offset, and negating
// the offsets negates it.
TEST(IndexArithmetic, RelativeIndexSignFollowsHighestNonzeroOffset) {
  // A fixed seed makes a failing trial repeatable.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> offset(-1000, 1000);
  std::uniform_int_distribution<int> dims(1, 3);
  for (int trial = 0; trial < 5000; ++trial) {
    Offsets v(dims(rng));
    // Every third trial reduces the offsets to -1, 0 or 1, so zeros in the high dimensions, which
    // the wide range seldom yields, are met often.
    for (auto& o : v) o = trial % 3 == 0 ? offset(rng) % 2 : offset(rng);
    int expectedSign = 0;
    // Runs from the highest dimension down; testing before decrementing keeps the unsigned counter
    // from wrapping. A neighbor of zeros keeps the expected sign 0.
    for (std::size_t k = v.size(); k-- > 0;) {
      if (v[k] != 0) {
        expectedSign = v[k] > 0 ? 1 : -1;
        break;
      }
    }
    const std::int64_t r = U::sub_to_relative_ind(v.data(), v.size());
    EXPECT_EQ((r > 0) - (r < 0), expectedSign);
    Offsets negated = v;
    for (auto& o : negated) o = -o;
    EXPECT_EQ(U::sub_to_relative_ind(negated.data(), negated.size()), -r);
  }
}

TEST(IndexArithmetic, CentreTestExaminesOnlyTheGivenDimensions) {
  Offsets centre{0, 0, 0};
  Offsets above{0, 0, 1};
  EXPECT_TRUE(U::is_neighborhood_center(centre.data(), 3));
  EXPECT_FALSE(U::is_neighborhood_center(above.data(), 3));
  // The nonzero offset lies in the third dimension, which a count of 2 leaves out.
  EXPECT_TRUE(U::is_neighborhood_center(above.data(), 2));
}

}  // namespace
