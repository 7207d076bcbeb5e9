// Failed allocations in the walker and the processors: construction, copy
// and copy assignment either complete or leave (the processors with
// std::bad_alloc, the walker with a std::exception), release what they took,
// and leave the source, and an assignment's target, as they were.

#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "AllocationFaults.h"
#include "NeighborhoodLists.h"
#include "TraversalReference.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;

const std::size_t kSize[] = {5, 4};
constexpr std::size_t kNumImageDims = 2;
constexpr std::size_t kStartPixel = 6;

Neighborhood cross() { return neighborhoodFromList({{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}); }

std::vector<std::size_t> listOf(const NeighborhoodProcessor& processor) {
  const std::size_t* list = processor.getInboundsNeighbors();
  return std::vector<std::size_t>(list, list + processor.getNumInboundsNeighbors());
}

// Whether processor stands on pixel with its list, and its tables give the
// right list at every pixel. Moves the processor.
bool followsTheReference(NeighborhoodProcessor& processor, const Neighborhood& nhood,
                         std::size_t pixel) {
  const TraversalReference reference(nhood, kSize, kNumImageDims);
  if (processor.getPixelOffset() != pixel || listOf(processor) != reference.indicesOf(pixel)) {
    return false;
  }
  for (std::size_t other = 0; other < reference.numPixels(); ++other) {
    processor.setPixel(other);
    if (listOf(processor) != reference.indicesOf(other)) return false;
  }
  return true;
}

// Builds a T from args while failure is armed; empty when the build left with
// a Failure.
template <class T, class Failure, class... Args>
std::optional<T> buildArmed(InjectedFailure& failure, const Args&... args) {
  std::optional<T> built;
  try {
    const Armed armed(failure);
    built.emplace(args...);
  } catch (const Failure&) {
  }
  return built;
}

template <class Processor>
void expectProcessorFaultsAreClean(const char* name) {
  SCOPED_TRACE(name);
  const Neighborhood nhood = cross();
  const Neighborhood full = neighborhoodFromList(kFull3x3);

  const long constructionRequests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        auto built = buildArmed<Processor, std::bad_alloc>(failure, nhood, kSize, kNumImageDims);
        if (built) {
          EXPECT_TRUE(followsTheReference(*built, nhood, 0)) << failure.request();
        }
      });
  EXPECT_GE(constructionRequests, 1);

  const long copyRequests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        Processor source(nhood, kSize, kNumImageDims);
        source.setPixel(kStartPixel);
        auto copy = buildArmed<Processor, std::bad_alloc>(failure, source);
        if (copy) {
          EXPECT_TRUE(followsTheReference(*copy, nhood, kStartPixel)) << failure.request();
        }
        EXPECT_TRUE(followsTheReference(source, nhood, kStartPixel)) << failure.request();
      });
  EXPECT_GE(copyRequests, 1);

  // The target of a failed assignment keeps its own neighborhood and pixel.
  fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
    const Processor source(full, kSize, kNumImageDims);
    Processor target(nhood, kSize, kNumImageDims);
    target.setPixel(kStartPixel);
    bool failed = false;
    try {
      const Armed armed(failure);
      target = source;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    EXPECT_TRUE(failed ? followsTheReference(target, nhood, kStartPixel)
                       : followsTheReference(target, full, 0))
        << "request " << failure.request();
  });
}

TEST(TraversalFaults, ProcessorConstructionCopyAndAssignment) {
  expectProcessorFaultsAreClean<NeighborhoodProcessor>("NeighborhoodProcessor");
}

TEST(TraversalFaults, LinearTraversalConstructionCopyAndAssignment) {
  expectProcessorFaultsAreClean<LinearTraversalNeighborhoodProcessor>(
      "LinearTraversalNeighborhoodProcessor");
}

std::vector<ReferenceNeighbor> walkedAt(NeighborhoodWalker& walker, std::size_t pixel) {
  std::vector<ReferenceNeighbor> found;
  std::size_t index = 0;
  std::size_t number = 0;
  walker.setLocation(pixel);
  while (walker.getNextInboundsNeighbor(&index, &number)) found.push_back({index, number});
  return found;
}

TEST(TraversalFaults, WalkerConstructionAndCopy) {
  const Neighborhood nhood = cross();
  const TraversalReference reference(nhood, kSize, kNumImageDims);
  const auto expected = reference.neighborsOf(kStartPixel);
  for (Allocator allocator : {Allocator::OperatorNew, Allocator::HostMallocEx}) {
    SCOPED_TRACE(allocator == Allocator::OperatorNew ? "operator new" : "koMallocEx");
    const long requests = fault::failEachRequestInTurn(allocator, [&](InjectedFailure& failure) {
      auto built = buildArmed<NeighborhoodWalker, std::exception>(failure, nhood, kSize,
                                                                    kNumImageDims);
      if (built) {
        EXPECT_EQ(walkedAt(*built, kStartPixel), expected) << failure.request();
      }
    });
    EXPECT_GE(requests, 1);

    const long copyRequests =
        fault::failEachRequestInTurn(allocator, [&](InjectedFailure& failure) {
          NeighborhoodWalker source(nhood, kSize, kNumImageDims);
          source.setLocation(kStartPixel);
          auto copy = buildArmed<NeighborhoodWalker, std::exception>(failure, source);
          if (copy) {
            EXPECT_EQ(walkedAt(*copy, kStartPixel), expected) << failure.request();
          }
          EXPECT_EQ(walkedAt(source, kStartPixel), expected) << failure.request();
        });
    // A copy takes its arrays from the host alone.
    if (allocator == Allocator::HostMallocEx) {
      EXPECT_GE(copyRequests, 1);
    }
  }
}

}  // namespace
