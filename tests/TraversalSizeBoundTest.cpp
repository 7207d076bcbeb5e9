// The image sizes the three traversal classes accept: a pixel count, and
// every size, of at most 2^63 - 1. Larger images are refused at construction
// with std::length_error by all three alike; up to the bound the lists are
// exact, also where an offset would reach below subscript 0 or past the top.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "BruteForceNeighbors.h"
#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"
#include "zvneighborhood/koStandaloneHost.h"

namespace {

using Sizes = std::vector<std::size_t>;

constexpr std::size_t kBound = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t k2To32 = std::size_t(1) << 32;
constexpr std::size_t k2To63 = std::size_t(1) << 63;

// One traversal class under test. The object that build constructs dies inside the call, so a
// caller sees only whether the constructor threw and what remains allocated afterwards.
struct Construction {
  const char* name;
  std::function<void(const Neighborhood&, const Sizes&)> build;
};

const Construction kConstructions[] = {
    {"walker",
     [](const Neighborhood& nhood, const Sizes& size) {
       NeighborhoodWalker walker(nhood, size.data(), size.size());
     }},
    {"processor",
     [](const Neighborhood& nhood, const Sizes& size) {
       NeighborhoodProcessor processor(nhood, size.data(), size.size());
     }},
    {"linear-traversal processor",
     [](const Neighborhood& nhood, const Sizes& size) {
       LinearTraversalNeighborhoodProcessor processor(nhood, size.data(), size.size());
     }},
};

TEST(TraversalSizeBound, LargerImagesAreRefusedByEveryClass) {
  // Several of these products wrap to a small or zero count, so a check of the wrapped product
  // alone would let them through. The refusal has to rest on the true product and on each size.
  const Sizes refused[] = {
      {k2To32, k2To32 + 1},  // the count wraps to 2^32
      {k2To32, k2To32},      // the count wraps to 0
      {3, k2To63},           // wraps to 2^63
      {std::size_t(1) << 21, std::size_t(1) << 21, std::size_t(1) << 21},  // exactly 2^63
      {SIZE_MAX},  // one size beyond the bound
      {k2To63 + 10},
      {0, k2To63},  // no pixels, but a size beyond the bound
  };
  const Neighborhood cross = neighborhoodFromList({{-1, 0}, {1, 0}, {0, -1}, {0, 1}});
  for (const Sizes& size : refused) {
    SCOPED_TRACE(testing::PrintToString(size));
    for (const Construction& construction : kConstructions) {
      SCOPED_TRACE(construction.name);
      // Taken anew for each class, so that blocks kept by one refused constructor are not charged
      // to the next.
      const std::size_t blocksBefore = koStandaloneLiveBlocks();
      try {
        construction.build(cross, size);
        // This does not end the test: the block count is still compared and the remaining classes
        // still run.
        ADD_FAILURE() << "constructed";
      } catch (const std::length_error& error) {
        EXPECT_NE(std::string(error.what()).find("2^63"), std::string::npos) << error.what();
      }
      EXPECT_EQ(koStandaloneLiveBlocks(), blocksBefore);
    }
  }
}

// What each class lists at pixel, against the plain model.
void expectExactLists(const std::vector<Neighborhood::Offsets>& neighbors, const Sizes& size,
                      const std::vector<std::size_t>& pixels) {
  const Neighborhood nhood = neighborhoodFromList(neighbors);
  const BruteForceNeighbors model(neighbors, nhood.getNumDims(), size);
  // One object of each class serves all the pixels, so each placement must also replace whatever
  // the pixel before left behind.
  NeighborhoodProcessor processor(nhood, size.data(), size.size());
  LinearTraversalNeighborhoodProcessor linear(nhood, size.data(), size.size());
  NeighborhoodWalker walker(nhood, size.data(), size.size());
  EXPECT_EQ(processor.getNumPixels(), model.numPixels());
  for (std::size_t pixel : pixels) {
    SCOPED_TRACE(pixel);
    const ModelPixel expected = model.at(pixel);
    processor.setPixel(pixel);
    EXPECT_EQ(coordsOf(processor), expected.subscripts);
    EXPECT_EQ(listOf(processor), expected.indices);
    ASSERT_TRUE(linear.beginTraversal(pixel));
    EXPECT_EQ(listOf(linear), expected.indices);
    walker.setLocation(pixel);
    const ModelPixel walked = walkRemaining(walker, model.numDims());
    EXPECT_EQ(walked.subscripts, expected.subscripts);
    EXPECT_EQ(walked.indices, expected.indices);
  }
}

TEST(TraversalSizeBound, ListsAreExactUpToTheBound) {
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  {
    SCOPED_TRACE("one dimension of 2^63 - 1");
    // At pixel 0 the highest offset lands on subscript 2^63 - 1, one past the last; at the last
    // pixel, 2^63 - 2, the lowest lands on -2. So neither is ever in bounds, while the offset -2
    // is from pixel 2 on, where it leads to 0.
    expectExactLists({{-2}, {lowest}, {0}, {1}, {highest}}, {kBound},
                     {0, 1, 2, kBound / 2, kBound - 2, kBound - 1});
  }
  {
    SCOPED_TRACE("3 x (2^63 - 1) / 3");
    std::vector<Neighborhood::Offsets> block = kFull3x3;
    block.push_back({lowest, 1});
    block.push_back({1, highest});
    // 2^63 - 1 leaves remainder 1 on division by 3, so the image has 2^63 - 2 pixels and the last
    // is 2^63 - 3. Pixel 4 is at (1, 1), away from the edges, and pixel 5 at (2, 1), on the high
    // edge of dimension 0.
    expectExactLists(block, {3, kBound / 3}, {0, 4, 5, kBound / 3 * 3 - 1});
  }
}

TEST(TraversalSizeBound, AnImageWithoutPixelsMayHaveLargeSizes) {
  const Sizes size = {0, kBound};
  const Neighborhood cross = neighborhoodFromList({{-1, 0}, {1, 0}});
  // The second size is the largest accepted; one more is refused even beside a 0, as the list of
  // refused images shows.
  LinearTraversalNeighborhoodProcessor processor(cross, size.data(), size.size());
  EXPECT_EQ(processor.getNumPixels(), 0u);
  EXPECT_FALSE(processor.beginTraversal());
  NeighborhoodWalker walker(cross, size.data(), size.size());
  // Location 0 must be accepted although there is no pixel: the subscripts are then all 0 and no
  // neighbor follows.
  walker.setLocation(0);
  const ModelPixel walked = walkRemaining(walker, 2);
  EXPECT_EQ(walked.subscripts, (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(walked.indices.empty());
}

}  // namespace
