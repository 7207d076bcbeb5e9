// Many threads at once, each building neighborhoods (from the factories and
// from host arrays of its own), walkers and processors and traversing images,
// while all of them also read one shared neighborhood. Every list must match
// the plain reference. CI runs this under ThreadSanitizer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BruteForceNeighbors.h"
#include "DomainTestArrays.h"
#include "TraversalObservations.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

using Sizes = std::vector<std::size_t>;

// Pixels at which the walker, the processor, or the linear traversal by
// pixel or by run disagrees with the reference.
std::size_t countDisagreements(const Neighborhood& nhood, const Sizes& size) {
  // The model takes the list the neighborhood holds, so what is compared here is the traversal and
  // not the factory that built the list.
  const BruteForceNeighbors model(nhood.getNeighbors(), nhood.getNumDims(), size);
  const std::size_t numPixels = model.numPixels();
  std::size_t disagreements = 0;

  NeighborhoodWalker walker(nhood, size.data(), size.size());
  NeighborhoodProcessor processor(nhood, size.data(), size.size());
  walker.initForwardPixelScan();
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    const ModelPixel expected = model.at(pixel);
    const ModelPixel walked = walkRemaining(walker, model.numDims());
    walker.incrementLocation();

    // The processor stands on pixel 0 from construction, so it steps only from the second pass on.
    // The walker instead steps at the end of each pass, once beyond the last pixel.
    if (pixel > 0) processor.nextPixel();
    // The whole condition is one bool, so a pixel adds at most 1 here however many parts differ.
    // The two linear passes below can each add 1 more for the same pixel.
    disagreements += walked.indices != expected.indices || walked.numbers != expected.numbers ||
                     walked.subscripts != expected.subscripts ||
                     listOf(processor) != expected.indices;
  }

  LinearTraversalNeighborhoodProcessor byPixel(nhood, size.data(), size.size());
  byPixel.forEachPixel([&](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
    disagreements +=
        std::vector<std::size_t>(neighbors, neighbors + count) != model.at(pixel).indices;
  });
  LinearTraversalNeighborhoodProcessor byRun(nhood, size.data(), size.size());
  byRun.forEachRun(
      [&](std::size_t first, std::size_t length, const std::int64_t* offsets, std::size_t count) {
        // The callback comes once per run with offsets shared by its pixels; runListAt applies
        // them to one pixel, so each pixel of the run is still compared on its own.
        for (std::size_t pixel = first; pixel < first + length; ++pixel) {
          disagreements += runListAt(pixel, offsets, count) != model.at(pixel).indices;
        }
      });
  return disagreements;
}

// One thread's share: its own neighborhoods, built in an order that differs
// from thread to thread, on images of two and three dimensions.
std::size_t traverseOnOwnNeighborhoods(int thread, const Neighborhood& shared) {
  // These host arrays belong to one thread and must be gone when the function returns, since the
  // test compares the live block count after the join.
  const ArrayPtr cross =
      makeFilledArray<std::uint8_t>(ko::LogicalClass, {3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0});
  const ArrayPtr row = makeDoubleArray({1, 4}, {1, 1, 0, 1});
  const ArrayPtr connectivity = makeDoubleArray({1, 1}, {thread % 2 == 0 ? 18.0 : 4.0});
  const Sizes sizes[] = {{17, 13}, {9, 7, 5}, {31}, {6, 1, 4}};

  std::size_t disagreements = 0;
  for (int round = 0; round < 40; ++round) {
    // The size repeats after 4 rounds and the way of building after 5, so 20 rounds meet each
    // pairing once and 40 rounds twice. The thread number shifts the starting point.
    const Sizes& size = sizes[(thread + round) % 4];
    Neighborhood nhood;
    switch ((thread + round) % 5) {
      case 0:
        nhood = Neighborhood::defaultConnectivityNeighborhood(size.size());
        break;
      case 1:
        nhood =
            Neighborhood::createNeighborhoodFromDomainArray(cross.get(), CENTER_MIDDLE_ROUND_UP);
        break;
      case 2:
        nhood = Neighborhood::createNeighborhoodFromDomainArrayOrScalar(connectivity.get(), 0);
        break;
      case 3:
        nhood = Neighborhood::createNeighborhoodFromDomainArray(row.get(), CENTER_LAST);
        break;
      default:
        // A copy, so removeLeadingNeighbors below changes this thread's list and not the one other
        // threads are reading.
        nhood = shared;
        break;
    }
    // A pairing that an even-numbered thread trims is left whole by an odd-numbered one, and the
    // other way round, because the thread number shifts the pairings against the parity of the
    // round.
    if (round % 2 == 1) nhood.removeLeadingNeighbors();
    disagreements += countDisagreements(nhood, size);
    disagreements += countDisagreements(shared, size);
  }
  return disagreements;
}

TEST(ThreadedTraversal, ThreadsTraverseAtOnceAndAgreeWithTheReference) {
  constexpr int kThreads = 8;
  const std::size_t liveBefore = koStandaloneLiveBlocks();
  const Neighborhood shared = Neighborhood::defaultConnectivityNeighborhood(2);
  // One element per thread, allocated up front: threads write different elements without a lock,
  // and the join orders those writes before the main thread reads them. The vector must not be
  // resized while threads run.
  std::vector<std::size_t> disagreements(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes t while threads start.
    threads.emplace_back(
        [t, &shared, &disagreements] { disagreements[t] = traverseOnOwnNeighborhoods(t, shared); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(disagreements[t], 0u) << "thread " << t;
  EXPECT_EQ(koStandaloneLiveBlocks(), liveBefore);
}

// The slab pattern: threads copy one shared processor and each traverses its
// own contiguous stretch of the same image.
TEST(ThreadedTraversal, CopiesOfOneProcessorTraverseSlabsAtOnce) {
  constexpr std::size_t kThreads = 8;
  const Sizes size = {37, 29, 3};
  const Neighborhood nhood = Neighborhood::defaultConnectivityNeighborhood(3);
  const BruteForceNeighbors model(nhood.getNeighbors(), nhood.getNumDims(), size);
  const LinearTraversalNeighborhoodProcessor shared(nhood, size.data(), size.size());
  // Rounded up so that eight slabs cover the image: 37 * 29 * 3 = 3219 pixels give slabs of 403.
  // The last one runs from 2821 to 3224, and forEachPixel has to stop it at 3219, after 398
  // pixels.
  const std::size_t slab = (model.numPixels() + kThreads - 1) / kThreads;
  std::vector<std::size_t> disagreements(kThreads, 0);
  std::vector<std::size_t> visited(kThreads, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The copy is made inside the thread, so the copy constructor itself runs concurrently on
      // the shared const processor.
      LinearTraversalNeighborhoodProcessor own(shared);
      own.forEachPixel(t * slab, (t + 1) * slab,
                       [&](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
                         ++visited[t];
                         disagreements[t] +=
                             std::vector<std::size_t>(neighbors, neighbors + count) !=
                             model.at(pixel).indices;
                       });
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::size_t total = 0;
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(disagreements[t], 0u) << "thread " << t;
    total += visited[t];
  }
  // A skipped slab would report no disagreement, so the visits are added up as well.
  EXPECT_EQ(total, model.numPixels());
}

}  // namespace
