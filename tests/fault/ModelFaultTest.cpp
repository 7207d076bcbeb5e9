// Failed allocations in the neighborhood record: every operation either
// completes or leaves with std::bad_alloc, releases what it took, and leaves
// the record as it was where it promises to.

#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "AllocationFaults.h"
#include "NeighborhoodLists.h"
#include "RecordState.h"
#include "zvneighborhood/Neighborhood.h"

namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;
using Offsets = Neighborhood::Offsets;

// Runs change on a fresh copy of `original` with each operator new request
// failing in turn; a failure must leave the copy as `original` is. Returns
// the number of requests that change makes.
template <class Change>
long expectUnchangedWhenAllocationFails(const Neighborhood& original, Change change) {
  // The expected state is taken once, before anything is armed, because taking it allocates.
  const RecordState expected(original);
  // If change makes two requests, attempts 0 and 1 are refused in turn, attempt 2 meets no
  // failure, and the result is 2.
  return fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
    // The copy is made before arming, so its own requests are neither counted nor refused.
    Neighborhood nhood = original;
    try {
      const Armed armed(failure);
      change(nhood);
    } catch (const std::bad_alloc&) {
      // Armed has already been destroyed when this handler runs, so reading the record here cannot
      // strike the planned failure.
      EXPECT_EQ(RecordState(nhood), expected) << "request " << failure.request();
    }
  });
}

const std::vector<Offsets> kCross2d = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};

// Guards the other tests: if the library's requests went to another operator new, no failure would
// strike and the checks after a failure would never run.
TEST(ModelFaults, LibraryAllocationsReachTheReplacedOperatorNew) {
  Neighborhood nhood;
  Offsets neighbor = {1, 2};
  InjectedFailure failure(Allocator::OperatorNew, 0);
  bool failed = false;
  try {
    const Armed armed(failure);
    // The neighbor is built before arming and moved in, so request 0 is not spent on copying the
    // argument.
    nhood.addNeighbor(std::move(neighbor));
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(failure.struck());
  EXPECT_EQ(nhood.getNumNeighbors(), 0u);
}

TEST(ModelFaults, AddNeighborLeavesTheRecordAsItWas) {
  // Empty records, and records whose list must grow its storage.
  const struct {
    Neighborhood original;
    Offsets added;
  } cases[] = {
      {Neighborhood(), {1, 0}},
      {Neighborhood(2), {1, 0}},
      {neighborhoodFromList({{}}), {}},
      {neighborhoodFromList({{0, 0}, {1, 0}, {0, 1}, {1, 1}}), {-1, -1}},
      {neighborhoodFromList(kCross2d), {-1, -1}},
      {neighborhoodFromList({{1, 2, 3}}), {-4, 5, -6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original.getNumNeighbors());
    const long requests = expectUnchangedWhenAllocationFails(
        c.original, [&](Neighborhood& nhood) { nhood.addNeighbor(c.added); });
    // A result of 0 would mean that nothing was ever refused, and the case would have tested
    // nothing.
    EXPECT_GE(requests, 1);
  }
}

TEST(ModelFaults, RemovalsLeaveTheRecordAsItWas) {
  const Neighborhood full = neighborhoodFromList(kFull3x3);
  // Built before arming and captured by reference, so its storage is not among the counted
  // requests.
  const std::vector<std::size_t> corners = {0, 2, 6, 8};
  const std::pair<const char*, std::function<void(Neighborhood&)>> removals[] = {
      {"deleteNeighbors", [&](Neighborhood& n) { n.deleteNeighbors(corners); }},
      {"removeLeadingNeighbors", [](Neighborhood& n) { n.removeLeadingNeighbors(); }},
      {"removeTrailingNeighbors", [](Neighborhood& n) { n.removeTrailingNeighbors(); }},
      {"removeNeighborAtOrigin", [](Neighborhood& n) { n.removeNeighborAtOrigin(); }},
  };
  for (const auto& removal : removals) {
    SCOPED_TRACE(removal.first);
    // The std::function is copied into the helper before arming; calling it adds no request of its
    // own.
    EXPECT_GE(expectUnchangedWhenAllocationFails(full, removal.second), 1);
  }
}

TEST(ModelFaults, ReadersLeaveTheRecordAsItWas) {
  const Neighborhood original = neighborhoodFromList(kCross2d);
  // Each reader drops its result inside the armed stretch, so the result's blocks are back before
  // the helper compares the live blocks.
  const std::vector<void (*)(Neighborhood&)> readers = {
      [](Neighborhood& n) { n.getNeighbors(); },
      [](Neighborhood& n) { n.getMinSubscriptOffsets(); },
      [](Neighborhood& n) { n.getMaxSubscriptOffsets(); },
      [](Neighborhood& n) { n.findLeadingNeighbors(); },
      [](Neighborhood& n) { n.findTrailingNeighbors(); },
      [](Neighborhood& n) { n.findNeighborAtOrigin(); },
  };
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(expectUnchangedWhenAllocationFails(original, readers[i]), 1);
  }
}

TEST(ModelFaults, CopiesReleaseWhatTheyTookAndLeaveTheSource) {
  const Neighborhood source = neighborhoodFromList(kCross2d);
  const RecordState expected(source);

  const long copyRequests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        try {
          const Armed armed(failure);
          // Declared after armed, the copy is destroyed first. If the copy fails halfway, the
          // helper's comparison of live blocks shows whatever it did not release, so the handler
          // has nothing to check.
          const Neighborhood copy(source);
          static_cast<void>(copy);
        } catch (const std::bad_alloc&) {
        }
      });
  EXPECT_GE(copyRequests, 1);
  EXPECT_EQ(RecordState(source), expected);

  // Assignment promises no more than a target fit to be assigned again.
  fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
    // The target differs from the source in both counts, one neighbor in three dimensions against
    // five in two, so anything left over from it would show in the comparison.
    Neighborhood target = neighborhoodFromList({{1, 1, 1}});
    try {
      const Armed armed(failure);
      target = source;
    } catch (const std::bad_alloc&) {
      // The failure is disarmed by now, so this second assignment can complete, and the check
      // below holds on both paths.
      target = source;
    }
    EXPECT_EQ(RecordState(target), expected) << "request " << failure.request();
  });
  // The source is compared after all attempts, so a change made by any one of them that was not
  // undone would show here.
  EXPECT_EQ(RecordState(source), expected);
}

}  // namespace
