#ifndef ZVNEIGHBORHOOD_TESTS_FAULT_ALLOCATIONFAULTS_H
#define ZVNEIGHBORHOOD_TESTS_FAULT_ALLOCATIONFAULTS_H

// Fault injection for the allocators that the library draws on. This
// executable replaces the global operator new and delete (AllocationFaults.cpp),
// so it runs apart from the ordinary suite.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

namespace fault {

enum class Allocator {
  OperatorNew,   // every form of global operator new: only the chosen request fails
  HostMalloc,    // koMalloc: throws std::bad_alloc from the chosen request on
  HostMallocEx,  // koMallocEx: returns null from the chosen request on
};

// Blocks held from global operator new, and from the host's two allocators.
struct LiveBlocks {
  std::size_t fromNew;
  std::size_t fromHost;

  static LiveBlocks now();
  bool operator==(const LiveBlocks& other) const {
    return fromNew == other.fromNew && fromHost == other.fromHost;
  }
};
std::ostream& operator<<(std::ostream& out, const LiveBlocks& blocks);

// A failure planned for request number `request` (counted from 0) of an
// allocator, among the requests made while it is armed.
class InjectedFailure {
 public:
  InjectedFailure(Allocator allocator, long request) : allocator_(allocator), request_(request) {}

  Allocator allocator() const { return allocator_; }
  long request() const { return request_; }
  // Whether an armed stretch reached the planned request.
  bool struck() const { return struck_; }

 private:
  friend class Armed;
  Allocator allocator_;
  long request_;
  bool struck_ = false;
};

// Arms a planned failure for its own lifetime. Only the operation under test
// belongs inside: set-up and checks (which allocate) stay outside.
class Armed {
 public:
  explicit Armed(InjectedFailure& failure);
  ~Armed();
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;

 private:
  InjectedFailure& failure_;
};

// While it lives, operator new refuses every request that would bring the
// bytes it has handed out and not yet taken back above limit, as an
// address-space limit would, and counts the requests made.
class ByteLimit {
 public:
  explicit ByteLimit(std::size_t limit);
  ~ByteLimit();
  ByteLimit(const ByteLimit&) = delete;
  ByteLimit& operator=(const ByteLimit&) = delete;

  long requests() const;
};

// Calls attempt(failure) with the failure planned at request 0, 1, 2, ... of
// the allocator in turn, until an attempt no longer reaches the planned
// request, and expects every block to be released after each attempt. The
// attempt builds its objects, arms the failure around the operation, catches
// the failure's exception and checks what the operation promises to leave
// unchanged. Returns the number of requests of the run that met no failure,
// so that a caller can tell that the operation allocates at all.
template <class Attempt>
long failEachRequestInTurn(Allocator allocator, Attempt attempt) {
  constexpr long kMaxRequests = 100000;
  for (long request = 0; request < kMaxRequests; ++request) {
    const LiveBlocks before = LiveBlocks::now();
    InjectedFailure failure(allocator, request);
    attempt(failure);
    EXPECT_EQ(LiveBlocks::now(), before) << "after a failure of request " << request;
    if (!failure.struck()) return request;
  }
  ADD_FAILURE() << "the operation still allocates after " << kMaxRequests << " requests";
  return kMaxRequests;
}

}  // namespace fault

#endif
