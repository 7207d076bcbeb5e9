/*
 * Exercises the Neighborhood value on its own, without an image: how its dimension count gets
 * fixed, how the smallest and largest offsets follow from the list, and what reflecting, copying
 * and moving do to it. Neighborhoods are filled by addNeighbor calls or by neighborhoodFromList,
 * then read back through the getters.
 */
#include <utility>

#include "ErrorExpectations.h"
#include "NeighborhoodLists.h"

namespace {

using Offsets = Neighborhood::Offsets;
using images::neighborhood::DimMismatch;

TEST(NeighborhoodRecord, EmptyRecordsReportTheirDimensionCount) {
  Neighborhood unset;
  EXPECT_EQ(unset.getNumNeighbors(), 0u);
  EXPECT_EQ(unset.getNumDims(), 0u);
  EXPECT_TRUE(unset.getMinSubscriptOffsets().empty());
  EXPECT_TRUE(unset.getMaxSubscriptOffsets().empty());

  Neighborhood preset(3);
  EXPECT_EQ(preset.getNumNeighbors(), 0u);
  EXPECT_EQ(preset.getNumDims(), 3u);
  // Parentheses matter here: Offsets(3, 0) is three zeros, while Offsets{3, 0} would be the two
  // offsets 3 and 0.
  EXPECT_EQ(preset.getMinSubscriptOffsets(), Offsets(3, 0));
  EXPECT_EQ(preset.getMaxSubscriptOffsets(), Offsets(3, 0));
}

TEST(NeighborhoodRecord, FirstNeighborFixesTheDimensionCount) {
  Neighborhood nhood;
  nhood.addNeighbor({1, 0});
  EXPECT_EQ(nhood.getNumDims(), 2u);
  EXPECT_RAISES(nhood.addNeighbor({0, 0, 1}), DimMismatch);
  // The rejected neighbor has been appended and counted; the count of
  // dimensions stays.
  EXPECT_EQ(nhood.getNumNeighbors(), 2u);
  EXPECT_EQ(nhood.getNumDims(), 2u);
}

TEST(NeighborhoodRecord, PresetDimensionCountIsCheckedOnTheFirstNeighbor) {
  Neighborhood nhood(2);
  EXPECT_RAISES(nhood.addNeighbor({0, 0, 1}), DimMismatch);
}

TEST(NeighborhoodRecord, ZeroLengthNeighbors) {
  Neighborhood nhood;
  // The dimension count stays 0, the same as in an unset neighborhood, so a check that took 0 to
  // mean "not fixed yet" would accept {1} below.
  nhood.addNeighbor({});
  nhood.addNeighbor({});
  EXPECT_EQ(nhood.getNumNeighbors(), 2u);
  EXPECT_EQ(nhood.getNumDims(), 0u);
  // A longer neighbor after zero-length ones would leave neighbors shorter
  // than the dimension count it sets.
  EXPECT_RAISES(nhood.addNeighbor({1}), DimMismatch);
  EXPECT_EQ(nhood.getNumDims(), 0u);
}

TEST(NeighborhoodRecord, ExtremesStartFromTheFirstNeighbor) {
  Neighborhood single = neighborhoodFromList({{2, -1}});
  // Extremes seeded with 0 instead of the first neighbor would give a minimum of (0, -1) and a
  // maximum of (2, 0).
  EXPECT_EQ(single.getMinSubscriptOffsets(), (Offsets{2, -1}));
  EXPECT_EQ(single.getMaxSubscriptOffsets(), (Offsets{2, -1}));

  Neighborhood mixed = neighborhoodFromList({{3, 5, -2}, {4, -7, -1}, {3, 0, -9}});
  EXPECT_EQ(mixed.getMinSubscriptOffsets(), (Offsets{3, -7, -9}));
  EXPECT_EQ(mixed.getMaxSubscriptOffsets(), (Offsets{4, 5, -1}));

  Neighborhood full = neighborhoodFromList(kFull3x3);
  EXPECT_EQ(full.getMinSubscriptOffsets(), (Offsets{-1, -1}));
  EXPECT_EQ(full.getMaxSubscriptOffsets(), (Offsets{1, 1}));
}

TEST(NeighborhoodRecord, ReflectMirrorsThroughTheCentre) {
  Neighborhood full = neighborhoodFromList(kFull3x3);
  full.reflect();
  // Reflection negates offsets in place and keeps the order. That equals the reversed list only
  // because neighbors equally far from the two ends of kFull3x3 are opposites.
  EXPECT_EQ(full.getNeighbors(), std::vector<Offsets>(kFull3x3.rbegin(), kFull3x3.rend()));
  EXPECT_EQ(full.getNumNeighbors(), 9u);
  EXPECT_EQ(full.getNumDims(), 2u);

  // INT64_MIN has no positive counterpart, so the third neighbor is checked only after the second
  // reflection, which must restore it.
  const std::vector<Offsets> odd = {{0, 0, 0}, {5, -3, 0}, {INT64_MIN, INT64_MAX, 1}};
  Neighborhood twice = neighborhoodFromList(odd);
  twice.reflect();
  EXPECT_EQ(twice.getNeighbors()[0], (Offsets{0, 0, 0}));
  EXPECT_EQ(twice.getNeighbors()[1], (Offsets{-5, 3, 0}));
  twice.reflect();
  EXPECT_EQ(twice.getNeighbors(), odd);
}

TEST(NeighborhoodRecord, CopiesAreIndependent) {
  Neighborhood source = neighborhoodFromList({{1, 2}, {-3, 4}});
  Neighborhood copy = source;
  copy.reflect();
  copy.addNeighbor({0, 0});
  EXPECT_EQ(source.getNeighbors(), (std::vector<Offsets>{{1, 2}, {-3, 4}}));
  EXPECT_EQ(source.getNumNeighbors(), 2u);
  EXPECT_EQ(copy.getNeighbors(), (std::vector<Offsets>{{-1, -2}, {3, -4}, {0, 0}}));
}

TEST(NeighborhoodRecord, MoveAssignmentTakesListAndCounts) {
  // The target starts with three neighbors of one dimension, so a count left over from it would
  // show.
  Neighborhood target = neighborhoodFromList({{7}, {8}, {9}});
  Neighborhood source = neighborhoodFromList({{1, 2, 3}});
  target = std::move(source);
  EXPECT_EQ(target.getNeighbors(), (std::vector<Offsets>{{1, 2, 3}}));
  EXPECT_EQ(target.getNumNeighbors(), 1u);
  EXPECT_EQ(target.getNumDims(), 3u);
}

}  // namespace
