/*
 * Checks NeighborhoodProcessor, which holds a current pixel, its subscripts and the list of
 * neighbors that lie inside the image. Tests move it with setPixel and nextPixel, then read the
 * position, the subscripts and the list, whose order follows the neighborhood. Most use a
 * four-neighbor cross on a 4 x 3 image, small enough to follow by hand. The others cover unequal
 * dimension counts, sizes of 0, positions past the end, table sizes that overflow, copies and the
 * alignment of the list.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/NeighborhoodProcessor.h"

namespace {

using Indices = std::vector<std::size_t>;

const std::vector<Neighborhood::Offsets> kCross4 = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
const std::size_t kSize4x3[] = {4, 3};

class CrossOn4x3 : public ::testing::Test {
 protected:
  NeighborhoodProcessor processor{neighborhoodFromList(kCross4), kSize4x3, 2};
};

TEST_F(CrossOn4x3, BuildsTheTablesAndStandsOnPixel0) {
  const std::int64_t* linear = processor.getLinearOffsets();
  // The strides of the 4 x 3 image are 1 and 4, so a neighbor in dimension 1 is 4 pixels away.
  EXPECT_EQ(std::vector<std::int64_t>(linear, linear + 4), (std::vector<std::int64_t>{-1, 1, -4, 4}));
  EXPECT_EQ(processor.getPixelOffset(), 0u);
  // At the corner (0, 0) the neighbors at -1 and -4 fall outside, and the other two keep their
  // order.
  EXPECT_EQ(listOf(processor), (Indices{1, 4}));
  EXPECT_EQ(processor.getNumPixels(), 12u);
}

TEST_F(CrossOn4x3, ListsFollowNeighborOrder) {
  struct Case {
    std::size_t pixel;
    Indices coords;
    Indices list;
  };
  // Pixel 3 is (3, 0): its right neighbor would be index 4, but that is (0, 1) in the next row.
  // Only a test on the subscripts, not on the linear index, leaves it out.
  const Case cases[] = {
      {5, {1, 1}, {4, 6, 1, 9}},
      {3, {3, 0}, {2, 7}},
      {4, {0, 1}, {5, 0, 8}},
      {13, {1, 3}, {9}},  // past the image: only what reaches back inside
  };
  for (const Case& c : cases) {
    processor.setPixel(c.pixel);
    EXPECT_EQ(coordsOf(processor), c.coords) << "pixel " << c.pixel;
    EXPECT_EQ(listOf(processor), c.list) << "pixel " << c.pixel;
  }
}

TEST_F(CrossOn4x3, NextPixelCarriesIntoTheNextRow) {
  processor.setPixel(3);
  processor.nextPixel();
  EXPECT_EQ(processor.getPixelOffset(), 4u);
  EXPECT_EQ(coordsOf(processor), (Indices{0, 1}));
  EXPECT_EQ(listOf(processor), (Indices{5, 0, 8}));
}

// Past the last pixel the top subscript grows instead of carrying further.
TEST_F(CrossOn4x3, StepsPastTheLastPixelStayInsideTheSubscripts) {
  processor.setPixel(11);
  for (int step = 0; step < 5; ++step) processor.nextPixel();
  EXPECT_EQ(processor.getPixelOffset(), 16u);
  // From (3, 2) the first step gives (0, 3), and four more give (0, 4). Both neighbors in
  // dimension 1, at 3 and 5, are past the size of 3, so nothing is listed.
  EXPECT_EQ(coordsOf(processor), (Indices{0, 4}));
  EXPECT_TRUE(listOf(processor).empty());
}

TEST(NeighborhoodProcessor, ExtendsTheSmallerDimensionCount) {
  const std::size_t size3d[] = {4, 3, 2};
  NeighborhoodProcessor flat(neighborhoodFromList(kCross4), size3d, 3);
  // A plane has 12 pixels, so this is (1, 1, 1). The two-dimensional cross gets an offset of 0 in
  // the third dimension and stays within that plane.
  flat.setPixel(12 + 5);
  EXPECT_EQ(listOf(flat), (Indices{16, 18, 13, 21}));  // pixel 5's list, one plane up

  // Here the image is extended instead, with a size of 1. Both neighbors along the third dimension
  // then lie outside, and only (1, 0, 0) remains.
  NeighborhoodProcessor deep(neighborhoodFromList({{0, 0, 1}, {1, 0, 0}, {0, 0, -1}}), kSize4x3, 2);
  EXPECT_EQ(deep.getNumDims(), 3u);
  EXPECT_EQ(deep.getImageSize()[2], 1u);
  EXPECT_EQ(listOf(deep), (Indices{1}));
}

TEST(NeighborhoodProcessor, AnImageWithASizeOf0ListsNothing) {
  const std::size_t size[] = {4, 0, 3};
  NeighborhoodProcessor processor(neighborhoodFromList({{0, 0, 0}, {1, 0, 0}}), size, 3);
  // No pixel 7 exists in an image without pixels, and the subscripts must stay 0 rather than come
  // from a division by a stride of 0.
  processor.setPixel(7);
  EXPECT_EQ(coordsOf(processor), (Indices{0, 0, 0}));
  for (int step = 0; step < 6; ++step) {
    EXPECT_TRUE(listOf(processor).empty());
    processor.nextPixel();
  }
}

TEST(NeighborhoodProcessor, OneDimensionAndTheCentre) {
  const std::size_t size[] = {3};
  NeighborhoodProcessor processor(neighborhoodFromList({{0}, {2}, {0}}), size, 1);
  // A neighbor given twice is listed twice. At pixel 1 the offset 2 reaches 3, past the end, and
  // only the two copies of the centre remain.
  EXPECT_EQ(listOf(processor), (Indices{0, 2, 0}));
  processor.nextPixel();
  EXPECT_EQ(coordsOf(processor), (Indices{1}));
  EXPECT_EQ(listOf(processor), (Indices{1, 1}));
  processor.nextPixel();
  processor.nextPixel();  // past the end: the one subscript just grows
  EXPECT_EQ(coordsOf(processor), (Indices{3}));
  EXPECT_TRUE(listOf(processor).empty());
}

TEST(NeighborhoodProcessor, WithoutNeighborsItStillMoves) {
  NeighborhoodProcessor processor(Neighborhood(2), kSize4x3, 2);
  // Four steps along a row of 4 must still carry into dimension 1, so the movement cannot depend
  // on there being neighbors to update.
  processor.nextPixel();
  processor.nextPixel();
  processor.nextPixel();
  processor.nextPixel();
  EXPECT_EQ(processor.getPixelOffset(), 4u);
  EXPECT_EQ(coordsOf(processor), (Indices{0, 1}));
  EXPECT_EQ(processor.getNumInboundsNeighbors(), 0u);
}

// Zero dimensions on both sides: one pixel, every neighbor is the pixel.
TEST(NeighborhoodProcessor, WithoutDimensionsEveryNeighborIsThePixel) {
  Neighborhood dimensionless;
  dimensionless.addNeighbor({});
  dimensionless.addNeighbor({});
  NeighborhoodProcessor processor(dimensionless, nullptr, 0);
  EXPECT_EQ(processor.getNumDims(), 0u);
  EXPECT_EQ(processor.getNumPixels(), 1u);
  EXPECT_EQ(listOf(processor), (Indices{0, 0}));
  processor.nextPixel();
  EXPECT_EQ(listOf(processor), (Indices{1, 1}));
  processor.setPixel(5);
  EXPECT_EQ(listOf(processor), (Indices{5, 5}));
}

// Tables whose byte counts do not fit in 64 bits are memory that cannot be
// had, as for the walker.
TEST(NeighborhoodProcessor, TablesTooLargeToCountAreRefused) {
  // With 8-byte entries, 2^61 dimensions need 2^64 bytes, which wraps to 0. The neighborhood has
  // no neighbors, so the dimension count alone drives the size.
  for (std::size_t numDims : {std::size_t(1) << 61, std::size_t(1) << 62, SIZE_MAX}) {
    SCOPED_TRACE(numDims);
    EXPECT_THROW(NeighborhoodProcessor(Neighborhood(numDims), nullptr, 0), std::bad_alloc);
    EXPECT_THROW(LinearTraversalNeighborhoodProcessor(Neighborhood(numDims), nullptr, 0),
                 std::bad_alloc);
  }
}

TEST_F(CrossOn4x3, CopiesAndAssignmentsStepIndependently) {
  processor.setPixel(5);
  NeighborhoodProcessor copy(processor);
  const std::size_t size[] = {2};
  NeighborhoodProcessor assigned(neighborhoodFromList({{1}}), size, 1);
  assigned = processor;
  // The three now stand on pixels 6, 0 and 5. A list shared between them would make at least one
  // of the comparisons below fail.
  copy.nextPixel();
  assigned.setPixel(0);
  EXPECT_EQ(listOf(processor), (Indices{4, 6, 1, 9}));
  EXPECT_EQ(listOf(copy), (Indices{5, 7, 2, 10}));
  EXPECT_EQ(listOf(assigned), (Indices{1, 4}));
  EXPECT_EQ(assigned.getNumDims(), 2u);

  // Assigning a processor to itself must keep its pixel and list; releasing its own tables before
  // copying them would lose both.
  NeighborhoodProcessor& self = processor;
  processor = self;
  EXPECT_EQ(processor.getPixelOffset(), 5u);
  EXPECT_EQ(listOf(processor), (Indices{4, 6, 1, 9}));
}

// The inline shift stores the list in 64-byte blocks from its start; a caller's
// loads are forwarded from those stores only where the list starts on such a
// boundary, however the processor came by its list.
TEST_F(CrossOn4x3, EveryListStartsOn64Bytes) {
  const std::size_t size[] = {2};
  NeighborhoodProcessor assigned(neighborhoodFromList({{1}}), size, 1);
  assigned = processor;
  const NeighborhoodProcessor copy(processor);
  LinearTraversalNeighborhoodProcessor linear(neighborhoodFromList(kCross4), kSize4x3, 2);
  const LinearTraversalNeighborhoodProcessor linearCopy(linear);
  // Covers construction, copying and assignment, and for the derived class construction and
  // copying, since each may allocate the list separately.
  const NeighborhoodProcessor* const all[] = {&processor, &copy, &assigned, &linear, &linearCopy};
  for (const NeighborhoodProcessor* each : all)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(each->getInboundsNeighbors()) % 64, 0u);
}

}  // namespace
