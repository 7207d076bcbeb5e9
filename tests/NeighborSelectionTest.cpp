/*
 * Checks how Neighborhood sorts its neighbors into leading, trailing and origin, and how it
 * removes them. The find methods return positions in the neighbor list, and the highest nonzero
 * offset decides the group: positive is leading, negative is trailing, none is the origin. The
 * removal tests also check that the remaining neighbors keep their order and that the dimension
 * count survives an emptied list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "NeighborhoodLists.h"

namespace {

using Offsets = Neighborhood::Offsets;
using Numbers = std::vector<std::size_t>;

TEST(NeighborSelection, SplitsTheFullBlockAroundItsCentre) {
  Neighborhood full = neighborhoodFromList(kFull3x3);
  // The block is listed with dimension 0 fastest, so the four neighbors before the centre at
  // position 4 are trailing and the four after it are leading.
  EXPECT_EQ(full.findTrailingNeighbors(), (Numbers{0, 1, 2, 3}));
  EXPECT_EQ(full.findNeighborAtOrigin(), (Numbers{4}));
  EXPECT_EQ(full.findLeadingNeighbors(), (Numbers{5, 6, 7, 8}));

  full.removeLeadingNeighbors();
  EXPECT_EQ(full.getNeighbors(), std::vector<Offsets>(kFull3x3.begin(), kFull3x3.begin() + 5));
  EXPECT_EQ(full.getNumNeighbors(), 5u);
  EXPECT_EQ(full.getNumDims(), 2u);

  full.removeNeighborAtOrigin();
  full.removeTrailingNeighbors();
  EXPECT_EQ(full.getNumNeighbors(), 0u);
  // Removing the last neighbor must not reset the dimension count.
  EXPECT_EQ(full.getNumDims(), 2u);
}

TEST(NeighborSelection, ReflectSwapsLeadingAndTrailing) {
  // The highest nonzero offset overrules the lower ones: (-1, 3, 0) leads because of the 3, and
  // (5, -1, 0) trails because of the -1.
  Neighborhood nhood = neighborhoodFromList({{2, 0, 0}, {-1, 3, 0}, {0, 0, 0}, {5, -1, 0}, {0, 0, -2}});
  const Numbers leading = nhood.findLeadingNeighbors();
  const Numbers trailing = nhood.findTrailingNeighbors();
  EXPECT_EQ(leading, (Numbers{0, 1}));
  EXPECT_EQ(trailing, (Numbers{3, 4}));
  nhood.reflect();
  // Reflection negates the offsets but leaves each neighbor in its place, so the position lists
  // are exchanged exactly.
  EXPECT_EQ(nhood.findLeadingNeighbors(), trailing);
  EXPECT_EQ(nhood.findTrailingNeighbors(), leading);
}

// Offsets too large for an exact relative index are still classified by
// their highest nonzero offset.
TEST(NeighborSelection, LargeOffsetsAreClassifiedBySign) {
  // INT64_MIN has no positive counterpart, so a method that took absolute values or negated
  // offsets would overflow here. In the first neighbor the -1 must win over INT64_MAX below it.
  Neighborhood nhood = neighborhoodFromList({{INT64_MAX, -1, 0, 0}, {-3000000, 2000000, -1000000, 1},
                                 {0, 0, 0, INT64_MIN}, {INT64_MIN, 0, 0, 0}});
  EXPECT_EQ(nhood.findLeadingNeighbors(), (Numbers{1}));
  EXPECT_EQ(nhood.findTrailingNeighbors(), (Numbers{0, 2, 3}));
  EXPECT_TRUE(nhood.findNeighborAtOrigin().empty());
}

TEST(NeighborSelection, OriginMayBeMissingOrRepeated) {
  Neighborhood none = neighborhoodFromList({{1, 0}, {0, -1}});
  EXPECT_TRUE(none.findNeighborAtOrigin().empty());
  // Removing an origin that is not there changes nothing.
  none.removeNeighborAtOrigin();
  EXPECT_EQ(none.getNumNeighbors(), 2u);

  Neighborhood twice = neighborhoodFromList({{0, 0}, {1, 0}, {0, 0}});
  // Every copy of the origin is found, and all of them are removed together.
  EXPECT_EQ(twice.findNeighborAtOrigin(), (Numbers{0, 2}));
  twice.removeNeighborAtOrigin();
  EXPECT_EQ(twice.getNeighbors(), (std::vector<Offsets>{{1, 0}}));
}

TEST(NeighborSelection, DeleteNeighborsKeepsTheRestInOrder) {
  Neighborhood nhood = neighborhoodFromList({{1}, {2}, {3}, {4}});
  nhood.deleteNeighbors({});
  EXPECT_EQ(nhood.getNumNeighbors(), 4u);
  // Positions refer to the list as it was before the call: 0 and 2 take out 1 and 3. Applying 2
  // after the first removal would take out 4 instead.
  nhood.deleteNeighbors({0, 2});
  EXPECT_EQ(nhood.getNeighbors(), (std::vector<Offsets>{{2}, {4}}));
  EXPECT_EQ(nhood.getNumNeighbors(), 2u);
  nhood.deleteNeighbors({0, 1});
  EXPECT_EQ(nhood.getNumNeighbors(), 0u);
  EXPECT_EQ(nhood.getNumDims(), 1u);
}

// Without offsets there is no nonzero one to decide a side, so each neighbor counts as the origin.
TEST(NeighborSelection, ZeroDimensionalNeighborsAreAllAtTheOrigin) {
  Neighborhood nhood = neighborhoodFromList({{}, {}});
  EXPECT_TRUE(nhood.findLeadingNeighbors().empty());
  EXPECT_TRUE(nhood.findTrailingNeighbors().empty());
  EXPECT_EQ(nhood.findNeighborAtOrigin(), (Numbers{0, 1}));
}

}  // namespace
