// The walker, the processor and the linear traversal against a brute-force
// model, over many random neighborhoods and image sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BruteForceNeighbors.h"
#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

using Sizes = std::vector<std::size_t>;

// One random neighborhood and image. The dimension count is stored apart from the neighbors
// because the list may be empty, and imageSize may have fewer or more dimensions than the
// neighborhood, or none.
struct RandomCase {
  std::vector<Neighborhood::Offsets> neighbors;
  std::size_t nhoodDims;
  Sizes imageSize;
};

// Cases depend on the exact sequence of draws: adding, removing or reordering one changes all that
// follow for that seed. The standard leaves the algorithm of uniform_int_distribution open, so
// another standard library may yield other cases.
RandomCase makeCase(std::mt19937_64& random) {
  auto pick = [&random](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  RandomCase c;
  c.nhoodDims = pick(1, 4);
  // Mostly the same dimension count as the neighborhood, sometimes fewer or more.
  const std::size_t roll = pick(0, 9);
  // Rolls 0 to 5 keep the neighborhood's count, 6 and 7 draw 1 to 4 afresh, and 8 and 9 give an
  // image without dimensions.
  const std::size_t imageDims = roll < 6 ? c.nhoodDims : roll < 8 ? pick(1, 4) : 0;
  // Caps the product of the nonzero sizes at 1500, which bounds the brute-force work. Drawing 40,
  // 9 and 9 takes the budget from 1500 to 37 and then 4, so the last size becomes 4 and the
  // product 1440. Any further size is at most 1.
  std::size_t budget = 1500;
  for (std::size_t k = 0; k < imageDims; ++k) {
    const std::size_t kind = pick(0, 9);
    std::size_t size = kind == 0 ? 0 : kind == 1 ? 1 : pick(2, 9);
    if (k == 0 && kind > 7) size = pick(10, 40);  // long runs
    if (size > budget) size = budget;
    c.imageSize.push_back(size);
    // Size 0 must not divide, and size 1 would change nothing. As a size is cut to the budget
    // first, the budget stays at least 1.
    if (size > 1) budget /= size;
  }
  // Up to 40 neighbors, so that lists span several of the 8-entry blocks the
  // inline shift stores under AVX-512, and of the 16-entry groups a caller's
  // vectorized loop loads.
  const std::size_t count = pick(0, 6) == 0 ? 0 : pick(1, 40);
  for (std::size_t i = 0; i < count; ++i) {
    Neighborhood::Offsets neighbor(c.nhoodDims, 0);
    const std::size_t kind = pick(0, 9);
    // The first neighbor has nothing to duplicate, and i - 1 would wrap at 0, so with kind 0 it
    // gets random offsets instead.
    if (kind == 0 && i > 0) {
      neighbor = c.neighbors[pick(0, i - 1)];  // a duplicate
    } else if (kind != 1) {                    // kind 1 keeps the centre
      // The reach is made signed before it is negated; -reach on a std::size_t would be a huge
      // positive number.
      const std::int64_t reach = static_cast<std::int64_t>(pick(1, 3));
      for (std::int64_t& offset : neighbor) {
        offset = std::uniform_int_distribution<std::int64_t>(-reach, reach)(random);
      }
    }
    c.neighbors.push_back(neighbor);
  }
  return c;
}

Neighborhood toNeighborhood(const RandomCase& c) {
  // Passing the dimension count explicitly keeps it even when the list is empty.
  return neighborhoodFromList(c.nhoodDims, c.neighbors);
}

std::string describe(const RandomCase& c) {
  std::string text = "image";
  for (std::size_t size : c.imageSize) text += " " + std::to_string(size);
  text += ", neighborhood of " + std::to_string(c.nhoodDims) + " dims:";
  for (const Neighborhood::Offsets& neighbor : c.neighbors) {
    text += " (";
    for (std::int64_t offset : neighbor) text += std::to_string(offset) + ",";
    // Turns the comma after the last offset into the closing bracket, giving "(1,-2)". This relies
    // on at least one offset per neighbor, which holds because nhoodDims is drawn from 1 to 4.
    text.back() = ')';
  }
  return text;
}

::testing::AssertionResult processorMatches(const NeighborhoodProcessor& processor,
                                            const ModelPixel& expected, std::size_t pixel) {
  // The position is compared first, since a processor on another pixel would make the subscript
  // and list messages misleading. Returning an AssertionResult lets the caller's assertion add
  // which form of movement failed.
  if (processor.getPixelOffset() != pixel) {
    return ::testing::AssertionFailure() << "stands on " << processor.getPixelOffset()
                                         << " instead of " << pixel;
  }
  if (coordsOf(processor) != expected.subscripts) {
    return ::testing::AssertionFailure() << "wrong subscripts at pixel " << pixel;
  }
  if (listOf(processor) != expected.indices) {
    return ::testing::AssertionFailure() << "wrong list at pixel " << pixel;
  }
  return ::testing::AssertionSuccess();
}

// Checks two ways of reaching each pixel against the model: one walker scanning forward by
// incrementLocation, and a fresh copy sent straight there by setLocation.
void checkWalker(const RandomCase& c, const BruteForceNeighbors& model) {
  const std::size_t numImageDims = c.imageSize.size();
  NeighborhoodWalker walker(toNeighborhood(c), c.imageSize.data(), numImageDims);
  auto walk = [&model](NeighborhoodWalker& walker, ModelPixel& found) {
    found = walkRemaining(walker, model.numDims());
    EXPECT_FALSE(walker.hasMoreNeighbors());
  };
  walker.initForwardPixelScan();
  for (std::size_t pixel = 0; pixel < model.numPixels(); ++pixel) {
    const ModelPixel expected = model.at(pixel);
    ModelPixel scanned;
    walk(walker, scanned);
    ASSERT_EQ(*walker.getPixelOffset(), pixel);
    ASSERT_EQ(scanned.subscripts, expected.subscripts) << "scan, pixel " << pixel;
    ASSERT_EQ(scanned.indices, expected.indices) << "scan, pixel " << pixel;
    ASSERT_EQ(scanned.numbers, expected.numbers) << "scan, pixel " << pixel;
    // The scan moves on before the copy is taken, so located cannot pick up the right pixel from
    // its source and has to get it from setLocation.
    walker.incrementLocation();

    NeighborhoodWalker located(walker);
    located.setLocation(pixel);
    ModelPixel direct;
    walk(located, direct);
    ASSERT_EQ(direct.subscripts, expected.subscripts) << "located, pixel " << pixel;
    ASSERT_EQ(direct.indices, expected.indices) << "located, pixel " << pixel;
  }
}

// Moves two processors side by side, one by nextPixel and one by setPixel, and holds both to the
// model at each pixel. They must agree although one updates its state step by step and the other
// is placed from the index alone.
void checkProcessor(const RandomCase& c, const BruteForceNeighbors& model) {
  NeighborhoodProcessor stepped(toNeighborhood(c), c.imageSize.data(), c.imageSize.size());
  NeighborhoodProcessor placed(stepped);
  const std::size_t numPixels = model.numPixels();
  if (numPixels == 0) {
    // Without pixels the list has to stay empty however often nextPixel is called, and there is no
    // model pixel to compare with.
    for (int step = 0; step < 5; ++step) {
      ASSERT_EQ(stepped.getNumInboundsNeighbors(), 0u);
      stepped.nextPixel();
    }
    return;
  }
  // One step past the last pixel too: the top subscript grows.
  for (std::size_t pixel = 0; pixel <= numPixels; ++pixel) {
    // The model is asked for pixel numPixels too. On a 3 by 2 image that is pixel 6 at (0, 2),
    // from which neighbors may still reach back inside.
    const ModelPixel expected = model.at(pixel);
    ASSERT_TRUE(processorMatches(stepped, expected, pixel)) << "nextPixel";
    placed.setPixel(pixel);
    ASSERT_TRUE(processorMatches(placed, expected, pixel)) << "setPixel";
    stepped.nextPixel();
  }
}

// The list at every pixel of [first, end) as the linear traversal's three
// forms give it.
struct TraversalRecord {
  std::vector<std::vector<std::size_t>> lists;
  std::vector<std::size_t> pixels;
};

// After a traversal the processor must stand on the last visited pixel, not one past it, with full
// subscripts and both step counters at zero, so that it can be used like a plain processor again.
void checkTraversalEnd(const LinearTraversalNeighborhoodProcessor& processor,
                       const BruteForceNeighbors& model, std::size_t last, const char* form) {
  EXPECT_TRUE(processorMatches(processor, model.at(last), last)) << form << " end state";
  EXPECT_EQ(processor.getPendingDim0Steps(), 0u) << form;
  EXPECT_EQ(processor.getFastStepsLeft(), 0u) << form;
}

// Runs the step calls, forEachPixel and forEachRun on separate copies of one const prototype, so
// no form starts from the state another one left.
void checkLinearTraversal(const RandomCase& c, const BruteForceNeighbors& model,
                          std::mt19937_64& random) {
  const LinearTraversalNeighborhoodProcessor prototype(toNeighborhood(c), c.imageSize.data(),
                                                       c.imageSize.size());
  const std::size_t numPixels = model.numPixels();
  ASSERT_EQ(prototype.getNumPixels(), numPixels);

  LinearTraversalNeighborhoodProcessor stepper(prototype);
  if (!stepper.beginTraversal()) {
    ASSERT_EQ(numPixels, 0u);
  } else {
    std::size_t pixel = 0;
    // beginTraversal already stands on the first pixel, so the body runs before the first advance.
    do {
      const ModelPixel expected = model.at(pixel);
      ASSERT_EQ(stepper.getPixelOffset(), pixel);
      ASSERT_EQ(listOf(stepper), expected.indices) << "step API, pixel " << pixel;
      std::vector<std::size_t> coords = coordsOf(stepper);
      // During a traversal the stored subscript of dimension 0 may lag behind, with the steps
      // still owed counted apart: a stored 2 with 3 pending steps means 5. The list and the pixel
      // offset are compared without such a correction.
      coords[0] += stepper.getPendingDim0Steps();
      ASSERT_EQ(coords, expected.subscripts) << "step API, pixel " << pixel;
      ++pixel;
    } while (stepper.advanceTraversal());
    ASSERT_EQ(pixel, numPixels);
    checkTraversalEnd(stepper, model, numPixels - 1, "step API");
    // Steps are moves between pixels, so n pixels take n - 1.
    EXPECT_EQ(stepper.getStepCount(), numPixels - 1);
  }

  // A whole-image pass and a random slab, by pixel and by run.
  std::size_t first = 0;
  std::size_t end = numPixels;
  for (int pass = 0; pass < 2; ++pass) {
    // The end may lie beyond the image. With 10 pixels, first 8 and end 12, the clipped end is 10,
    // pixels 8 and 9 are visited, and the step count is 1.
    const std::size_t clippedEnd = std::min(end, numPixels);
    const std::size_t visitedEnd = std::max(first, clippedEnd);
    LinearTraversalNeighborhoodProcessor byPixel(prototype);
    std::size_t next = first;
    byPixel.forEachPixel(first, end, [&](std::size_t pixel, const std::size_t* list, std::size_t count) {
      // A failing ASSERT leaves only this callback, not the traversal, so one mismatch can be
      // followed by more messages from later pixels.
      ASSERT_EQ(pixel, next);
      ASSERT_EQ(std::vector<std::size_t>(list, list + count), model.at(pixel).indices)
          << "forEachPixel, pixel " << pixel;
      ++next;
    });
    ASSERT_EQ(next, visitedEnd);

    LinearTraversalNeighborhoodProcessor byRun(prototype);
    next = first;
    byRun.forEachRun(first, end, [&](std::size_t runStart, std::size_t runLength,
                                     const std::int64_t* offsets, std::size_t count) {
      // Each run must begin where the one before ended, which rules out gaps and overlaps between
      // runs.
      ASSERT_EQ(runStart, next);
      ASSERT_GE(runLength, 1u);
      const std::size_t dim0 = model.at(runStart).subscripts[0];
      // With 9 pixels in a row, a run starting at subscript 7 may hold at most 2. An image without
      // dimensions is a single pixel, hence the 1.
      ASSERT_LE(dim0 + runLength, c.imageSize.empty() ? 1 : c.imageSize[0])
          << "a run crosses a row";
      for (std::size_t pixel = runStart; pixel < runStart + runLength; ++pixel) {
        ASSERT_EQ(runListAt(pixel, offsets, count), model.at(pixel).indices)
            << "forEachRun, pixel " << pixel;
      }
      next += runLength;
    });
    ASSERT_EQ(next, visitedEnd);
    // An empty slab has no last pixel to stand on, and clippedEnd - 1 would wrap if it were 0.
    if (first < clippedEnd) {
      checkTraversalEnd(byPixel, model, clippedEnd - 1, "forEachPixel");
      checkTraversalEnd(byRun, model, clippedEnd - 1, "forEachRun");
      EXPECT_EQ(byPixel.getStepCount(), clippedEnd - 1 - first);
      EXPECT_EQ(byRun.getStepCount(), clippedEnd - 1 - first);
    }
    // With no pixels, numPixels - 1 below would wrap to a huge upper bound.
    if (numPixels == 0) break;
    first = std::uniform_int_distribution<std::size_t>(0, numPixels - 1)(random);
    // The end may equal first, giving an empty slab, or pass the image by up to 2, which exercises
    // the clipping.
    end = std::uniform_int_distribution<std::size_t>(first, numPixels + 2)(random);
  }
}

TEST(TraversalDifferential, EveryFormAgreesWithTheModel) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    // One generator serves all rounds of a seed, and checkLinearTraversal draws from it as well.
    // Reproducing a round therefore means running the rounds before it with the same checks.
    std::mt19937_64 random(seed);
    for (int round = 0; round < 250; ++round) {
      const RandomCase c = makeCase(random);
      const BruteForceNeighbors model(c.neighbors, c.nhoodDims, c.imageSize);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": " +
                   describe(c));
      // An ASSERT inside a helper ends only that helper; this wrapper ends the test at the first
      // case that fails, while the trace describing it is still in scope.
      ASSERT_NO_FATAL_FAILURE(checkWalker(c, model));
      ASSERT_NO_FATAL_FAILURE(checkProcessor(c, model));
      ASSERT_NO_FATAL_FAILURE(checkLinearTraversal(c, model, random));
    }
  }
}

}  // namespace
