/*
 * Checks the neighborhoods built from a dimension count or from a scalar connectivity: their
 * neighbors, the order of these and the split around the centre. Expected lists come from
 * hand-written tables, from helpers, or from base-3 arithmetic on the neighbor number. The
 * remaining tests ask for blocks too large to build and make the host's allocator fail, where the
 * build must throw and leave the live block count as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "DomainTestArrays.h"
#include "NeighborhoodLists.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

using Offsets = Neighborhood::Offsets;
using List = std::vector<Offsets>;
using Numbers = std::vector<std::size_t>;

class ConnectivityNeighborhoods : public NoScratchBlockLeft {};

std::size_t powerOfThree(std::size_t exponent) {
  std::size_t power = 1;
  for (std::size_t k = 0; k < exponent; ++k) power *= 3;
  return power;
}

// Half-open, and empty when end is not above first. In zero dimensions the centre is 0, so the
// trailing range (0, 0) and the leading range (1, 1) are both empty.
Numbers range(std::size_t first, std::size_t end) {
  Numbers numbers;
  for (std::size_t p = first; p < end; ++p) numbers.push_back(p);
  return numbers;
}

TEST_F(ConnectivityNeighborhoods, SmallFullBlocksInColumnMajorOrder) {
  const Neighborhood none = Neighborhood::defaultConnectivityNeighborhood(0);
  EXPECT_EQ(none.getNumDims(), 0u);
  // One neighbor without offsets, not an empty list: 3^0 is 1, and that neighbor is the pixel
  // itself.
  EXPECT_EQ(none.getNeighbors(), (List{{}}));

  EXPECT_EQ(Neighborhood::defaultConnectivityNeighborhood(1).getNeighbors(),
            (List{{-1}, {0}, {1}}));
  EXPECT_EQ(Neighborhood::defaultConnectivityNeighborhood(2).getNeighbors(), kFull3x3);
}

// Neighbor j of the full block has component k = ((j div 3^k) mod 3) - 1 and
// relative index j - (3^N - 1) / 2, so the centre splits trailing from leading.
TEST_F(ConnectivityNeighborhoods, FullBlockOfEveryDimensionUpToFive) {
  for (std::size_t numDims = 0; numDims <= 5; ++numDims) {
    SCOPED_TRACE(numDims);
    Neighborhood full = Neighborhood::defaultConnectivityNeighborhood(numDims);
    const std::size_t count = powerOfThree(numDims);
    const std::size_t centre = (count - 1) / 2;
    ASSERT_EQ(full.getNumDims(), numDims);
    ASSERT_EQ(full.getNumNeighbors(), count);

    const List neighbors = full.getNeighbors();
    ASSERT_EQ(neighbors.size(), count);
    for (std::size_t j = 0; j < count; ++j) {
      Offsets expected;
      for (std::size_t k = 0; k < numDims; ++k) {
        // In two dimensions neighbor 5 gives 5 mod 3 = 2 and 5 div 3 = 1, hence offsets (1, 0).
        // The centre is neighbor 4, so its relative index is 5 - 4 = 1.
        expected.push_back(static_cast<std::int64_t>((j / powerOfThree(k)) % 3) - 1);
      }
      ASSERT_EQ(neighbors[j], expected) << "neighbor " << j;
      EXPECT_EQ(NeighborhoodUtilityMethods::sub_to_relative_ind(neighbors[j].data(), numDims),
                static_cast<std::int64_t>(j) - static_cast<std::int64_t>(centre));
    }
    EXPECT_EQ(full.findTrailingNeighbors(), range(0, centre));
    EXPECT_EQ(full.findNeighborAtOrigin(), (Numbers{centre}));
    EXPECT_EQ(full.findLeadingNeighbors(), range(centre + 1, count));
  }
}

TEST_F(ConnectivityNeighborhoods, ScalarConnectivitiesInOrderWhateverTheCentreMode) {
  // Values that are no known connectivity are expected to give the centre alone, in three
  // dimensions, so getNumDims must be 3 for them too.
  const List centreOnly = {{0, 0, 0}};
  const struct {
    double value;
    List expected;
  } cases[] = {
      {4, {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}},
      {8, kFull3x3},
      {6, {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {18, blockNeighbors(3, 2)},
      {26, Neighborhood::defaultConnectivityNeighborhood(3).getNeighbors()},
      {5, centreOnly},
      {7, centreOnly},
      {10, centreOnly},
      {-4, centreOnly},
      {INT_MAX, centreOnly},
  };
  // Guards the helper's list before it serves as the expectation: 18 neighbors plus the centre.
  ASSERT_EQ(cases[3].expected.size(), 19u);
  for (const auto& c : cases) {
    // The expected list is the same for all six modes, so a mode that changed the result of a
    // scalar domain would fail here.
    for (int centerMode : {0, 2, 4, 8, -1, 3}) {
      SCOPED_TRACE(testing::Message() << "connectivity " << c.value << ", mode " << centerMode);
      const ArrayPtr domain = makeDoubleArray({1, 1}, {c.value});
      const Neighborhood nhood =
          Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain.get(), centerMode);
      EXPECT_EQ(nhood.getNeighbors(), c.expected);
      EXPECT_EQ(nhood.getNumNeighbors(), c.expected.size());
      EXPECT_EQ(nhood.getNumDims(), c.expected.front().size());
    }
  }
}

// True when building the full block of numDims dimensions leaves by one of
// the standard out-of-memory exceptions.
bool leavesOutOfMemory(std::size_t numDims) {
  // Other exceptions are not caught and so fail the calling test instead of passing as a refusal.
  // The result is dropped, since the throw alone matters.
  try {
    Neighborhood::defaultConnectivityNeighborhood(numDims);
  } catch (const std::length_error&) {
    return true;
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

// 3^41 and beyond do not fit in 64 bits; 3^38 does, but is more neighbors
// than a list can hold. Both are refused before any neighbor is built. (A
// count that reaches the allocator and fails there is not exercised: the
// address sanitizer and valgrind abort on a failing operator new.)
TEST_F(ConnectivityNeighborhoods, BlocksTooLargeToCountOrHoldAreRefused) {
  for (std::size_t numDims :
       {std::size_t(38), std::size_t(41), std::size_t(64), std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(numDims);
    EXPECT_TRUE(leavesOutOfMemory(numDims));
  }
}

TEST_F(ConnectivityNeighborhoods, FailingScratchAllocationLeavesNoBlock) {
  const std::size_t before = koStandaloneLiveBlocks();
  // A budget of 0 fails the first scratch block and a budget of 1 the second. In the second case
  // the block already taken must be freed during unwinding, or the live count would stay one above
  // before.
  for (long successes : {0L, 1L}) {
    for (std::size_t numDims : {std::size_t(0), std::size_t(3)}) {
      SCOPED_TRACE(testing::Message() << successes << " successes, " << numDims << " dims");
      // Set anew in each round, because a successful koMalloc uses up part of the budget.
      koStandaloneFailMallocAfter(successes);
      EXPECT_THROW(Neighborhood::defaultConnectivityNeighborhood(numDims), std::bad_alloc);
      EXPECT_EQ(koStandaloneLiveBlocks(), before);
    }
  }
  // Two successes are enough for three dimensions, while the loop showed that one is not, so the
  // build takes exactly two scratch blocks. A third koMalloc block in the build would make this
  // line's budget too small.
  koStandaloneFailMallocAfter(2);
  EXPECT_EQ(Neighborhood::defaultConnectivityNeighborhood(3).getNumNeighbors(), 27u);
  EXPECT_EQ(koStandaloneLiveBlocks(), before);
}

}  // namespace
