/*
 * Checks LinearTraversalNeighborhoodProcessor, which can defer moves along dimension 0 while it
 * steps through a run of pixels. The first tests drive armFastSteps and nextPixel by hand and
 * watch the pending and remaining counts; later ones compare whole traversals, by pixel, by run
 * and step by step, with the lists of BruteForceNeighbors. Copies and assignments, also through
 * the base class, are made in the middle of a run, where deferred state matters most. Images
 * without pixels or without dimensions close the set.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "BruteForceNeighbors.h"
#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/NeighborhoodProcessor.h"

namespace {

using Indices = std::vector<std::size_t>;
using Sizes = std::vector<std::size_t>;

// On the 8 x 2 image these become the linear offsets -1, 1, -8 and 8, and lists keep this order.
const std::vector<Neighborhood::Offsets> kCross4 = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

class CrossOn8x2 : public ::testing::Test {
 protected:
  const std::size_t size[2] = {8, 2};
  LinearTraversalNeighborhoodProcessor processor{neighborhoodFromList(kCross4), size, 2};
};

// Here nextPixel updates position and subscripts but not the stored list, which remains that of
// pixel 0. Nine steps on rows of 8 end at (1, 1), and setPixel does not count as a step.
TEST_F(CrossOn8x2, OrdinaryStepsMoveThePixelButKeepTheList) {
  EXPECT_EQ(listOf(processor), (Indices{1, 8}));
  for (int step = 0; step < 9; ++step) processor.nextPixel();
  EXPECT_EQ(processor.getPixelOffset(), 9u);
  EXPECT_EQ(coordsOf(processor), (Indices{1, 1}));
  EXPECT_EQ(listOf(processor), (Indices{1, 8}));
  EXPECT_EQ(processor.getStepCount(), 9u);
  processor.setPixel(3);
  EXPECT_EQ(processor.getStepCount(), 9u);
}

// Three fast steps defer their moves; the fourth step folds them in.
TEST_F(CrossOn8x2, FastStepsDeferTheDimension0Moves) {
  // From 1 the fourth step lands on 1 + 3 + 1 = 5. From 4 the sum is 8, the size of dimension 0,
  // so it must carry into (0, 1).
  for (const auto& [start, afterFourth] :
       {std::make_tuple(1u, Indices{5, 0}), std::make_tuple(4u, Indices{0, 1})}) {
    processor.setPixel(start);
    ASSERT_EQ(processor.armFastSteps(3), 3u);
    for (int step = 0; step < 3; ++step) processor.nextPixel();
    EXPECT_EQ(processor.getPixelOffset(), start + 3);
    // During fast steps only the linear position moves; the subscripts still show where the run
    // was armed.
    EXPECT_EQ(coordsOf(processor), (Indices{start, 0}));
    EXPECT_EQ(processor.getPendingDim0Steps(), 3u);
    EXPECT_EQ(processor.getFastStepsLeft(), 0u);
    processor.nextPixel();
    EXPECT_EQ(coordsOf(processor), afterFourth);
    EXPECT_EQ(processor.getPendingDim0Steps(), 0u);
  }
  // Four steps for each of the two starts: deferred steps count like ordinary ones.
  EXPECT_EQ(processor.getStepCount(), 8u);
}

TEST_F(CrossOn8x2, ArmingStopsAtTheEndOfTheRun) {
  processor.setPixel(6);
  // Only one step leads from 6 to the last subscript, 7, so only one of the five is granted. A
  // fast step never carries into dimension 1.
  EXPECT_EQ(processor.armFastSteps(5), 1u);
  processor.nextPixel();
  EXPECT_EQ(processor.armFastSteps(5), 0u);  // on (7, 0), counting the pending step
  processor.nextPixel();
  EXPECT_EQ(coordsOf(processor), (Indices{0, 1}));
}

TEST_F(CrossOn8x2, ACopyContinuesARunOfFastSteps) {
  processor.setPixel(1);
  processor.armFastSteps(4);
  processor.nextPixel();
  LinearTraversalNeighborhoodProcessor copy(processor);
  EXPECT_EQ(copy.getFastStepsLeft(), 3u);
  EXPECT_EQ(copy.getPendingDim0Steps(), 1u);
  EXPECT_EQ(copy.getStepCount(), 1u);
  // The copy stands on pixel 2 with one step pending. Three fast steps and an ordinary one bring
  // it to 6, which holds only if the pending step was copied too.
  for (int step = 0; step < 4; ++step) copy.nextPixel();
  EXPECT_EQ(coordsOf(copy), (Indices{6, 0}));

  const std::size_t other[] = {3};
  // The target starts with another dimension count and another neighbor, whose offset of 2 would
  // show in getMaxDim0Offset if it were kept.
  LinearTraversalNeighborhoodProcessor assigned(neighborhoodFromList({{2}}), other, 1);
  assigned = processor;
  EXPECT_EQ(assigned.getFastStepsLeft(), 3u);
  EXPECT_EQ(assigned.getPendingDim0Steps(), 1u);
  EXPECT_EQ(assigned.getMaxDim0Offset(), 1);
  EXPECT_EQ(assigned.getReserved(), 0u);
  EXPECT_EQ(listOf(assigned), listOf(processor));
}

// A copy or assignment through the base is a processor of the base's own
// kind: the deferred steps are folded in and the list is that of the current
// pixel.
TEST_F(CrossOn8x2, ACopyThroughTheBaseIsConsistent) {
  const BruteForceNeighbors model(kCross4, 2, {8, 2});
  processor.setPixel(7);
  processor.nextPixel();
  processor.armFastSteps(4);
  processor.nextPixel();
  processor.nextPixel();  // pixel 10 at (0 + 2 pending, 1)
  const NeighborhoodProcessor copy(processor);
  const std::size_t size[] = {3};
  NeighborhoodProcessor assigned(neighborhoodFromList({{1}}), size, 1);
  assigned = processor;
  // Iterates by value because the loop steps each processor.
  for (NeighborhoodProcessor base : {copy, assigned}) {
    EXPECT_EQ(base.getPixelOffset(), 10u);
    EXPECT_EQ(coordsOf(base), (Indices{2, 1}));
    EXPECT_EQ(listOf(base), model.at(10).indices);
    // Unlike the derived class, the base class brings the list up to date on every step.
    base.nextPixel();
    EXPECT_EQ(coordsOf(base), (Indices{3, 1}));
    EXPECT_EQ(listOf(base), model.at(11).indices);
  }
}

// Every pixel's list as each traversal of the processor yields it.
std::vector<Indices> listsByEachPixel(LinearTraversalNeighborhoodProcessor& processor) {
  std::vector<Indices> lists;
  processor.forEachPixel([&lists](std::size_t, const std::size_t* list, std::size_t count) {
    lists.emplace_back(list, list + count);
  });
  return lists;
}

std::vector<Indices> listsByEachRun(LinearTraversalNeighborhoodProcessor& processor) {
  std::vector<Indices> lists;
  processor.forEachRun([&lists](std::size_t first, std::size_t length, const std::int64_t* offsets,
                                std::size_t count) {
    for (std::size_t pixel = first; pixel != first + length; ++pixel) {
      Indices list;
      for (std::size_t j = 0; j < count; ++j) {
        // All pixels of a run share one set of linear offsets. A negative offset wraps when
        // converted, and the unsigned sum wraps back: pixel 9 with offset -1 gives 8.
        list.push_back(pixel + static_cast<std::size_t>(offsets[j]));
      }
      lists.push_back(list);
    }
  });
  return lists;
}

std::vector<Indices> listsStepByStep(LinearTraversalNeighborhoodProcessor& processor) {
  std::vector<Indices> lists;
  // beginTraversal already stands on the first pixel, so the list is taken before advancing; an
  // image without pixels must leave here.
  if (!processor.beginTraversal()) return lists;
  do {
    lists.push_back(listOf(processor));
  } while (processor.advanceTraversal());
  return lists;
}

// The base part of a linear-traversal processor assigned through a base
// reference: a larger neighborhood on an image of more dimensions, while the
// target has fast steps pending. Every operation afterwards works on the new
// tables, within memory of their size.
TEST(LinearTraversalNeighborhoodProcessor, AssignedThroughTheBaseTraversesTheNewTables) {
  const Sizes size = {5, 4, 3};
  const BruteForceNeighbors model(kFull3x3, 2, size);
  std::vector<Indices> expected;
  for (std::size_t pixel = 0; pixel < model.numPixels(); ++pixel) {
    expected.push_back(model.at(pixel).indices);
  }
  NeighborhoodProcessor source(neighborhoodFromList(kFull3x3), size.data(), size.size());
  // Pixel 23 of the 5 x 4 x 3 image is (3, 0, 1), since a plane has 20 pixels.
  source.setPixel(23);
  // Builds a new target for each use, because every traversal moves the processor. The target goes
  // from one dimension and two neighbors to three dimensions and nine neighbors, so tables kept at
  // the old size would be too small.
  const auto assigned = [&source] {
    const std::size_t small[] = {6};
    LinearTraversalNeighborhoodProcessor target(neighborhoodFromList({{-1}, {2}}), small, 1);
    target.setPixel(1);
    target.armFastSteps(3);
    target.nextPixel();
    NeighborhoodProcessor& base = target;
    // Assigns through the base type while one step is pending and two fast steps are left. Both
    // counts must be 0 afterwards, and the largest dimension 0 offset must become 1 instead of 2.
    base = source;
    return target;
  };

  LinearTraversalNeighborhoodProcessor processor = assigned();
  EXPECT_EQ(processor.getPixelOffset(), 23u);
  EXPECT_EQ(coordsOf(processor), model.at(23).subscripts);
  EXPECT_EQ(listOf(processor), expected[23]);
  EXPECT_EQ(processor.getPendingDim0Steps(), 0u);
  EXPECT_EQ(processor.getFastStepsLeft(), 0u);
  EXPECT_EQ(processor.getMaxDim0Offset(), 1);
  processor.nextPixel();
  EXPECT_EQ(coordsOf(processor), model.at(24).subscripts);
  EXPECT_EQ(processor.armFastSteps(9), 0u);  // (4, 0, 1) ends its run
  for (std::size_t pixel = 0; pixel < model.numPixels(); ++pixel) {
    processor.setPixel(pixel);
    EXPECT_EQ(listOf(processor), expected[pixel]) << "pixel " << pixel;
  }

  // The source stands on pixel 23, so each traversal must go back to pixel 0 by itself to match
  // the expected lists.
  processor = assigned();
  EXPECT_EQ(listsByEachPixel(processor), expected);
  processor = assigned();
  EXPECT_EQ(listsByEachRun(processor), expected);
  processor = assigned();
  EXPECT_EQ(listsStepByStep(processor), expected);
}

TEST(LinearTraversalNeighborhoodProcessor, MaxDim0OffsetNeverNegative) {
  const std::size_t size[] = {5, 5};
  // Only dimension 0 counts: the 3 in the first case lies in dimension 1 and is ignored. In the
  // second the largest component is -1, which is raised to 0.
  const std::vector<std::pair<std::vector<Neighborhood::Offsets>, std::int64_t>> cases = {
      {{{-1, 0}, {0, 3}, {1, -1}}, 1},
      {{{-2, 0}, {-1, 1}}, 0},
      {{}, 0},
  };
  for (const auto& [neighbors, expected] : cases) {
    // The dimension count is given explicitly so that the case without neighbors still has two
    // dimensions.
    Neighborhood nhood(2);
    for (const Neighborhood::Offsets& neighbor : neighbors) nhood.addNeighbor(neighbor);
    LinearTraversalNeighborhoodProcessor processor(nhood, size, 2);
    EXPECT_EQ(processor.getMaxDim0Offset(), expected);
    EXPECT_EQ(processor.getFastStepsLeft(), 0u);
    EXPECT_EQ(processor.getPendingDim0Steps(), 0u);
    EXPECT_EQ(processor.getReserved(), 0u);
  }
}

// The full 3 x 3 block on a 5 x 4 image: per row an edge pixel, the three
// interior pixels as one run, and the other edge pixel.
TEST(LinearTraversalNeighborhoodProcessor, RunsAreMaximalOverTheInterior) {
  const std::size_t size[] = {5, 4};
  LinearTraversalNeighborhoodProcessor processor(neighborhoodFromList(kFull3x3), size, 2);
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> runs;
  processor.forEachRun([&runs](std::size_t first, std::size_t length, const std::int64_t*,
                               std::size_t count) { runs.emplace_back(first, length, count); });
  // Three runs in each of the four rows. Run 4 is the middle one of the second row: it starts at
  // pixel 5 + 1 = 6 and has all nine neighbors.
  ASSERT_EQ(runs.size(), 12u);
  EXPECT_EQ(runs[0], std::make_tuple(0u, 1u, 4u));
  EXPECT_EQ(runs[1], std::make_tuple(1u, 3u, 6u));
  EXPECT_EQ(runs[2], std::make_tuple(4u, 1u, 4u));
  EXPECT_EQ(runs[4], std::make_tuple(6u, 3u, 9u));
}

// The step-by-step traversal arms the countdown over the interior of a run.
TEST(LinearTraversalNeighborhoodProcessor, TraversalArmsTheInteriorOfARun) {
  const std::size_t size[] = {5, 4};
  LinearTraversalNeighborhoodProcessor processor(neighborhoodFromList(kFull3x3), size, 2);
  ASSERT_TRUE(processor.beginTraversal());
  EXPECT_EQ(processor.getFastStepsLeft(), 0u);
  ASSERT_TRUE(processor.advanceTraversal());
  // Pixel 1 begins the interior run 1 to 3, so two steps remain to be taken fast.
  EXPECT_EQ(processor.getFastStepsLeft(), 2u);
  ASSERT_TRUE(processor.advanceTraversal());
  EXPECT_EQ(processor.getPixelOffset(), 2u);
  EXPECT_EQ(processor.getPendingDim0Steps(), 1u);
  EXPECT_EQ(coordsOf(processor), (Indices{1, 0}));
  // The list belongs to pixel 2 although the subscripts still say (1, 0): advanceTraversal keeps
  // the list current, which nextPixel alone does not.
  EXPECT_EQ(listOf(processor), (Indices{1, 2, 3, 6, 7, 8}));
}

TEST(LinearTraversalNeighborhoodProcessor, AnEmptyImageIsNotVisited) {
  const std::size_t size[] = {3, 0};
  LinearTraversalNeighborhoodProcessor processor(neighborhoodFromList(kFull3x3), size, 2);
  EXPECT_FALSE(processor.beginTraversal());
  EXPECT_FALSE(processor.advanceTraversal());
  int visits = 0;
  processor.forEachPixel([&visits](std::size_t, const std::size_t*, std::size_t) { ++visits; });
  processor.forEachRun(
      [&visits](std::size_t, std::size_t, const std::int64_t*, std::size_t) { ++visits; });
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(processor.getPixelOffset(), 0u);
}

// An empty product of sizes is 1, so there is one pixel, and the neighbor without offsets is that
// pixel. No fast steps can be armed because there is no dimension 0 to run along.
TEST(LinearTraversalNeighborhoodProcessor, WithoutDimensionsTheOnePixelIsVisited) {
  Neighborhood dimensionless;
  dimensionless.addNeighbor({});
  LinearTraversalNeighborhoodProcessor processor(dimensionless, nullptr, 0);
  std::vector<Indices> lists;
  processor.forEachPixel([&lists](std::size_t, const std::size_t* list, std::size_t count) {
    lists.emplace_back(list, list + count);
  });
  EXPECT_EQ(lists, (std::vector<Indices>{{0}}));
  ASSERT_TRUE(processor.beginTraversal());
  EXPECT_FALSE(processor.advanceTraversal());
  processor.nextPixel();
  EXPECT_EQ(processor.getPixelOffset(), 1u);
  EXPECT_EQ(processor.armFastSteps(4), 0u);
}

}  // namespace
