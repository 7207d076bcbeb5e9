#ifndef ZVNEIGHBORHOOD_TESTS_OPS_SAMEORBADALLOC_H
#define ZVNEIGHBORHOOD_TESTS_OPS_SAMEORBADALLOC_H

// For the fault-injection tests of operations that return their result.

#include <functional>
#include <new>

#include "AllocationFaults.h"

namespace zvneighborhood::ops {

// Runs operation with every request failing in turn: each run that
// completes must give what an unarmed run gives.
template <class Result>
void expectSameOrBadAlloc(const std::function<Result()>& operation) {
  const Result expected = operation();
  const long requests = fault::failEachRequestInTurn(
      fault::Allocator::OperatorNew, [&](fault::InjectedFailure& failure) {
        Result result{};
        bool completed = false;
        try {
          const fault::Armed armed(failure);
          result = operation();
          completed = true;
        } catch (const std::bad_alloc&) {
        }
        if (completed) {
          EXPECT_EQ(result, expected) << "request " << failure.request();
        }
      });
  EXPECT_GE(requests, 1);
}

}  // namespace zvneighborhood::ops

#endif
