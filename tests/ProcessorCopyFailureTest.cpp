// Copying a processor when memory runs out: the copy leaves with
// std::bad_alloc and leaks nothing (the sanitizer and valgrind runs watch for
// leaks), and an assignment keeps its target as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "FailingOperatorNew.h"
#include "NeighborhoodLists.h"
#include "zvneighborhood/NeighborhoodProcessor.h"

namespace {

using Indices = std::vector<std::size_t>;

struct Snapshot {
  std::size_t pixel;
  std::size_t numNeighbors;
  Indices coords;
  Indices list;
};

Snapshot snapshotOf(const NeighborhoodProcessor& processor) {
  return {processor.getPixelOffset(), processor.getNumNeighbors(),
          Indices(processor.getCenterCoords(), processor.getCenterCoords() + processor.getNumDims()),
          Indices(processor.getInboundsNeighbors(),
                  processor.getInboundsNeighbors() + processor.getNumInboundsNeighbors())};
}

void expectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.pixel, b.pixel);
  EXPECT_EQ(a.numNeighbors, b.numNeighbors);
  EXPECT_EQ(a.coords, b.coords);
  EXPECT_EQ(a.list, b.list);
}

// Runs operation with k successful allocations for k = 0, 1, ... until it
// succeeds; after every failure check() must hold.
template <class Operation, class Check>
void failAtEveryAllocation(Operation operation, Check check) {
  for (long successes = 0;; ++successes) {
    ASSERT_LT(successes, 100);
    bool succeeded = false;
    failing_new::failAfter(successes);
    try {
      operation();
      succeeded = true;
    } catch (const std::bad_alloc&) {
    }
    failing_new::failAfter(-1);
    if (succeeded) return;
    check();
  }
}

template <class Processor>
void checkCopyFailures() {
  const std::size_t sourceSize[] = {5, 4, 3};
  const std::size_t targetSize[] = {6};
  Processor source(neighborhoodFromList(kFull3x3), sourceSize, 3);
  source.setPixel(23);
  Processor target(neighborhoodFromList({{1}, {-1}}), targetSize, 1);
  target.setPixel(2);
  const Snapshot before = snapshotOf(target);

  failAtEveryAllocation([&source] { Processor copy(source); }, [] {});
  failAtEveryAllocation([&] { target = source; }, [&] { expectSame(snapshotOf(target), before); });
  expectSame(snapshotOf(target), snapshotOf(source));
}

TEST(ProcessorCopyFailure, BaseKeepsTheTarget) { checkCopyFailures<NeighborhoodProcessor>(); }

TEST(ProcessorCopyFailure, LinearTraversalKeepsTheTarget) {
  checkCopyFailures<LinearTraversalNeighborhoodProcessor>();
}

}  // namespace
