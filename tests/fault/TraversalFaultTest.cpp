// Failed allocations in the walker and the processors: construction, copy
// and copy assignment either complete or leave (the processors with
// std::bad_alloc, the walker with a std::exception), release what they took,
// and leave the source, and an assignment's target, as they were.

#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "AllocationFaults.h"
#include "BruteForceNeighbors.h"
#include "NeighborhoodLists.h"
#include "TraversalObservations.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;
using Sizes = std::vector<std::size_t>;

// A processor's or walker's inputs and a pixel to stand on.
struct Placement {
  Neighborhood nhood;
  Sizes size;
  std::size_t pixel;

  BruteForceNeighbors model() const {
    return BruteForceNeighbors(nhood.getNeighbors(), nhood.getNumDims(), size);
  }
};

// A 2-D cross on a 2-D image, and the full 3 x 3 block on a 3-D image, so
// that an assignment between them changes every count.
Placement crossPlacement() {
  return {neighborhoodFromList({{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}), {5, 4}, 6};
}
Placement blockPlacement() { return {neighborhoodFromList(kFull3x3), {5, 4, 3}, 23}; }

// Whether processor stands on the placement's pixel with its subscripts and
// list, and its tables give the right list at every pixel. Moves the
// processor.
bool standsOn(NeighborhoodProcessor& processor, const Placement& placement) {
  const BruteForceNeighbors model = placement.model();
  const ModelPixel expected = model.at(placement.pixel);
  if (processor.getPixelOffset() != placement.pixel || coordsOf(processor) != expected.subscripts ||
      listOf(processor) != expected.indices) {
    return false;
  }
  for (std::size_t pixel = 0; pixel < model.numPixels(); ++pixel) {
    processor.setPixel(pixel);
    if (listOf(processor) != model.at(pixel).indices) return false;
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
Processor placed(const Placement& placement) {
  Processor processor(placement.nhood, placement.size.data(), placement.size.size());
  processor.setPixel(placement.pixel);
  return processor;
}

template <class Processor>
void expectProcessorFaultsAreClean() {
  const Placement cross = crossPlacement();
  const Placement block = blockPlacement();

  const long constructionRequests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        auto built = buildArmed<Processor, std::bad_alloc>(failure, block.nhood, block.size.data(),
                                                           block.size.size());
        if (built) {
          built->setPixel(block.pixel);
          EXPECT_TRUE(standsOn(*built, block)) << "request " << failure.request();
        }
      });
  EXPECT_GE(constructionRequests, 1);

  const long copyRequests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        Processor source = placed<Processor>(block);
        auto copy = buildArmed<Processor, std::bad_alloc>(failure, source);
        if (copy) {
          EXPECT_TRUE(standsOn(*copy, block)) << "request " << failure.request();
        }
        EXPECT_TRUE(standsOn(source, block)) << "request " << failure.request();
      });
  EXPECT_GE(copyRequests, 1);

  // The target of a failed assignment keeps its own neighborhood and pixel.
  for (const auto& direction : {std::pair(block, cross), std::pair(cross, block)}) {
    const Placement& from = direction.first;
    const Placement& to = direction.second;
    fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
      const Processor source = placed<Processor>(from);
      Processor target = placed<Processor>(to);
      bool failed = false;
      try {
        const Armed armed(failure);
        target = source;
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      EXPECT_TRUE(standsOn(target, failed ? to : from)) << "request " << failure.request();
    });
  }
}

TEST(TraversalFaults, ProcessorConstructionCopyAndAssignment) {
  expectProcessorFaultsAreClean<NeighborhoodProcessor>();
}

TEST(TraversalFaults, LinearTraversalConstructionCopyAndAssignment) {
  expectProcessorFaultsAreClean<LinearTraversalNeighborhoodProcessor>();
}

// Whether the walker, placed on the placement's pixel, reports the model's
// neighbors there.
bool reportsTheModel(NeighborhoodWalker& walker, const Placement& placement) {
  const ModelPixel expected = placement.model().at(placement.pixel);
  walker.setLocation(placement.pixel);
  const ModelPixel found = walkRemaining(walker, expected.subscripts.size());
  return found.indices == expected.indices && found.numbers == expected.numbers &&
         found.subscripts == expected.subscripts;
}

TEST(TraversalFaults, WalkerConstructionAndCopy) {
  const Placement block = blockPlacement();
  const std::size_t numImageDims = block.size.size();
  for (Allocator allocator : {Allocator::OperatorNew, Allocator::HostMallocEx}) {
    SCOPED_TRACE(allocator == Allocator::OperatorNew ? "operator new" : "koMallocEx");
    const long requests = fault::failEachRequestInTurn(allocator, [&](InjectedFailure& failure) {
      auto built = buildArmed<NeighborhoodWalker, std::exception>(failure, block.nhood,
                                                                  block.size.data(), numImageDims);
      if (built) {
        EXPECT_TRUE(reportsTheModel(*built, block)) << "request " << failure.request();
      }
    });
    EXPECT_GE(requests, 1);

    const long copyRequests =
        fault::failEachRequestInTurn(allocator, [&](InjectedFailure& failure) {
          NeighborhoodWalker source(block.nhood, block.size.data(), numImageDims);
          source.setLocation(block.pixel);
          auto copy = buildArmed<NeighborhoodWalker, std::exception>(failure, source);
          if (copy) {
            EXPECT_TRUE(reportsTheModel(*copy, block)) << "request " << failure.request();
          }
          EXPECT_TRUE(reportsTheModel(source, block)) << "request " << failure.request();
        });
    // A copy takes its arrays from the host alone.
    if (allocator == Allocator::HostMallocEx) {
      EXPECT_GE(copyRequests, 1);
    }
  }
}

}  // namespace
