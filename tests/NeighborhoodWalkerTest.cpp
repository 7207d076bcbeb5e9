/*
 * Pins down the NeighborhoodWalker, which stands on one pixel and hands out the neighbors inside
 * the image one at a time. A walker is positioned by initForwardPixelScan or setLocation, read
 * until hasMoreNeighbors is false, and moved on by incrementLocation, which starts a new list. The
 * helper drain does the reading and gives pairs of linear index and neighbor number. The last
 * tests compare the host's live block count before and after construction, copying and failed
 * allocations.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/NeighborhoodWalker.h"
#include "zvneighborhood/koStandaloneHost.h"

namespace {

// On the 3 by 2 image the linear index is c0 + 3 * c1, so these neighbors shift it by -1, +1, -3
// and +3. Their places 0 to 3 in the list are the numbers reported.
const std::vector<Neighborhood::Offsets> kCross4 = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
const std::size_t kSize3x2[] = {3, 2};

TEST(NeighborhoodWalker, ReportsInboundsNeighborsInNeighborOrder) {
  NeighborhoodWalker walker(neighborhoodFromList(kCross4), kSize3x2, 2);
  EXPECT_FALSE(walker.hasMoreNeighbors());

  walker.initForwardPixelScan();
  EXPECT_TRUE(walker.hasMoreNeighbors());
  // At (0, 0) neighbors 0 and 2 fall to subscript -1; the others give 0 + 1 = 1 and 0 + 3 = 3.
  EXPECT_EQ(drain(walker), (Reports{{1, 1}, {3, 3}}));
  EXPECT_FALSE(walker.hasMoreNeighbors());
  // The 99 is a marker: a call that finds no neighbor must leave the output alone.
  std::size_t index = 99;
  EXPECT_FALSE(walker.getNextInboundsNeighbor(&index, nullptr));
  EXPECT_EQ(index, 99u);

  walker.setLocation(4);
  EXPECT_EQ(coordsOf(walker, 2), (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(drain(walker), (Reports{{3, 0}, {5, 1}, {1, 2}}));
}

TEST(NeighborhoodWalker, IncrementCarriesAndTheTopCoordinateNeverWraps) {
  NeighborhoodWalker walker(neighborhoodFromList(kCross4), kSize3x2, 2);
  // The pointer is fetched once and read after later moves, so it has to follow the walker's
  // current pixel.
  std::size_t* pixel = walker.getPixelOffset();
  walker.setLocation(2);
  walker.incrementLocation();
  EXPECT_EQ(*pixel, 3u);
  EXPECT_EQ(coordsOf(walker, 2), (std::vector<std::size_t>{0, 1}));
  // Pixel 5 is the last one, (2, 1). The carry resets dimension 0 and raises the top coordinate to
  // 2, one past its largest value in the image.
  walker.setLocation(5);
  walker.incrementLocation();
  EXPECT_EQ(*pixel, 6u);
  EXPECT_EQ(coordsOf(walker, 2), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(drain(walker), (Reports{{3, 2}}));  // only (0, 1) reaches back inside
}

TEST(NeighborhoodWalker, NullNeighborNumberStillYieldsTheIndex) {
  NeighborhoodWalker walker(neighborhoodFromList(kCross4), kSize3x2, 2);
  walker.setLocation(4);
  std::size_t index = 0;
  ASSERT_TRUE(walker.getNextInboundsNeighbor(&index, nullptr));
  EXPECT_EQ(index, 3u);
}

// Missing dimensions: offsets 0 on the neighborhood's side, size 1 on the
// image's.
TEST(NeighborhoodWalker, ExtendsTheSmallerDimensionCount) {
  const std::size_t size3d[] = {3, 2, 2};
  NeighborhoodWalker flat(neighborhoodFromList(kCross4), size3d, 3);
  flat.setLocation(10);  // (1, 1, 1)
  EXPECT_EQ(drain(flat), (Reports{{9, 0}, {11, 1}, {7, 2}}));

  // The image counts as 3 by 2 by 1, so both offsets along the third dimension leave it and only
  // neighbor 0 remains.
  NeighborhoodWalker deep(neighborhoodFromList({{1, 0, 0}, {0, 0, 1}, {0, 0, -1}}), kSize3x2, 2);
  deep.setLocation(0);
  EXPECT_EQ(drain(deep), (Reports{{1, 0}}));
}

TEST(NeighborhoodWalker, WithoutNeighborsOrDimensions) {
  NeighborhoodWalker empty(Neighborhood(2), kSize3x2, 2);
  empty.initForwardPixelScan();
  EXPECT_TRUE(drain(empty).empty());
  EXPECT_FALSE(empty.hasMoreNeighbors());

  Neighborhood dimensionless;
  dimensionless.addNeighbor({});
  dimensionless.addNeighbor({});
  // With no dimension there is no border to cross, so both neighbors are the pixel itself,
  // whatever its index.
  NeighborhoodWalker point(dimensionless, nullptr, 0);
  point.setLocation(7);
  EXPECT_EQ(drain(point), (Reports{{7, 0}, {7, 1}}));
  point.incrementLocation();
  EXPECT_EQ(*point.getPixelOffset(), 8u);
  EXPECT_EQ(drain(point), (Reports{{8, 0}, {8, 1}}));
}

TEST(NeighborhoodWalker, ACopyIsNotPositioned) {
  NeighborhoodWalker walker(neighborhoodFromList(kCross4), kSize3x2, 2);
  walker.setLocation(4);
  NeighborhoodWalker copy(walker);
  EXPECT_EQ(*copy.getPixelOffset(), 0u);
  EXPECT_FALSE(copy.hasMoreNeighbors());
  copy.setLocation(4);
  // The source has not been read until now, so this also shows that positioning the copy left the
  // source's list untouched.
  EXPECT_EQ(drain(copy), drain(walker));
}

// An image without pixels puts every subscript at 0, as the processor does.
TEST(NeighborhoodWalker, AnImageWithASizeOf0StandsOnSubscripts0) {
  for (const std::vector<std::size_t>& size : {std::vector<std::size_t>{0, 5}, {5, 0}, {0}}) {
    NeighborhoodWalker walker(neighborhoodFromList(kCross4), size.data(), size.size());
    walker.setLocation(0);
    EXPECT_EQ(coordsOf(walker, 2), (std::vector<std::size_t>{0, 0}));
  }
}

// The five tables are five blocks, whatever the walker keeps beside them.
TEST(NeighborhoodWalker, OwnsFiveHostBlocks) {
  const std::size_t before = koStandaloneLiveBlocks();
  const NeighborhoodWalker walker(neighborhoodFromList(kCross4), kSize3x2, 2);
  EXPECT_EQ(koStandaloneLiveBlocks(), before + 5);
  const NeighborhoodWalker copy(walker);
  EXPECT_EQ(koStandaloneLiveBlocks(), before + 10);
}

// A table whose byte count does not fit in 64 bits is a block the host
// cannot give: the same plain std::exception, nothing taken.
TEST(NeighborhoodWalker, TablesTooLargeToCountAreAnAllocationFailure) {
  // With 8-byte entries, 2^61 of them need 2^64 bytes, which wraps to 0 in 64 bits; the last count
  // times 3 wraps to 2. An unchecked product would then ask for a tiny block.
  for (std::size_t numDims : {std::size_t(1) << 61, std::size_t(1) << 62, SIZE_MAX / 3 + 1}) {
    SCOPED_TRACE(numDims);
    const std::size_t before = koStandaloneLiveBlocks();
    try {
      NeighborhoodWalker walker(Neighborhood(numDims), nullptr, 0);
      ADD_FAILURE() << "constructed";
    } catch (const std::exception& error) {
      // The handler also catches derived types such as std::bad_alloc; comparing typeid rejects
      // them.
      EXPECT_EQ(typeid(error), typeid(std::exception));
    }
    EXPECT_EQ(koStandaloneLiveBlocks(), before);
  }
}

// Construction and copy take their blocks from koMallocEx; a failure at any
// of them gives a plain std::exception and returns every block taken.
TEST(NeighborhoodWalker, AllocationFailureReleasesEverything) {
  const Neighborhood nhood = neighborhoodFromList(kCross4);
  const NeighborhoodWalker source(nhood, kSize3x2, 2);
  const auto construct = [&nhood] { NeighborhoodWalker walker(nhood, kSize3x2, 2); };
  const auto copy = [&source] { NeighborhoodWalker walker(source); };
  for (const auto& attempt : {std::function<void()>(construct), std::function<void()>(copy)}) {
    bool succeeded = false;
    // Each round allows one more allocation than the last, so the failure moves through the blocks
    // in turn until an attempt gets them all.
    for (long successes = 0; !succeeded; ++successes) {
      ASSERT_LT(successes, 100) << "the walker never got its memory";
      const std::size_t blocksBefore = koStandaloneLiveBlocks();
      koStandaloneFailMallocExAfter(successes);
      try {
        attempt();
        succeeded = true;
      } catch (const std::exception& error) {
        EXPECT_EQ(typeid(error), typeid(std::exception));
      }
      koStandaloneFailMallocExAfter(-1);
      // This holds for the successful round too, because the walker dies inside the lambda.
      EXPECT_EQ(koStandaloneLiveBlocks(), blocksBefore) << "after " << successes << " successes";
    }
  }
}

}  // namespace
