// Failed allocations in the factories, from operator new and from the host's
// koMalloc: each call either returns the neighborhood it returns without
// failures or leaves with std::bad_alloc, and no block outlives it.

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "AllocationFaults.h"
#include "DomainTestArrays.h"
#include "RecordState.h"
#include "zvneighborhood/Neighborhood.h"

namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;
using fault::LiveBlocks;

struct FactoryCall {
  std::string name;
  std::function<Neighborhood()> call;
};

// The arrays outlive the calls: they are built before any failure is armed.
class ConstructionFaults : public ::testing::TestWithParam<Allocator> {
 protected:
  const ArrayPtr connectivity4 = makeDoubleArray({1, 1}, {4});
  const ArrayPtr connectivity26 = makeDoubleArray({1, 1}, {26});
  const ArrayPtr centreOnly = makeDoubleArray({1, 1}, {3});
  const ArrayPtr one = makeDoubleArray({1, 1}, {1});
  const ArrayPtr cross =
      makeFilledArray<std::uint8_t>(ko::LogicalClass, {3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0});
  const ArrayPtr cube =
      makeFilledArray<std::uint16_t>(ko::UInt16Class, {3, 3, 3}, std::vector<std::uint16_t>(27, 1));
  const ArrayPtr row = makeDoubleArray({1, 4}, {1, 0, 1, 1});
  const ArrayPtr zeros = makeDoubleArray({2, 2}, {0, 0, 0, 0});

  std::vector<FactoryCall> calls() const {
    std::vector<FactoryCall> result;
    for (std::size_t numDims : {0, 1, 2, 3}) {
      result.push_back({"defaultConnectivityNeighborhood " + std::to_string(numDims), [numDims] {
                          return Neighborhood::defaultConnectivityNeighborhood(numDims);
                        }});
    }
    const std::pair<const char*, const koArray*> domains[] = {
        {"connectivity 4", connectivity4.get()},
        {"connectivity 26", connectivity26.get()},
        {"centre only", centreOnly.get()},
        {"one", one.get()},
        {"cross", cross.get()},
        {"cube", cube.get()},
        {"row", row.get()},
        {"zeros", zeros.get()}};
    for (const auto& [name, domain] : domains) {
      result.push_back(
          {std::string("createNeighborhoodFromDomainArrayOrScalar, ") + name, [domain = domain] {
             return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain, CENTER_LAST);
           }});
      result.push_back(
          {std::string("createNeighborhoodFromDomainArray, ") + name, [domain = domain] {
             return Neighborhood::createNeighborhoodFromDomainArray(domain, CENTER_MIDDLE_ROUND_UP);
           }});
    }
    return result;
  }
};

TEST_P(ConstructionFaults, FactoriesReturnTheirResultOrFailCleanly) {
  for (const FactoryCall& factory : calls()) {
    SCOPED_TRACE(factory.name);
    const RecordState expected(factory.call());
    fault::failEachRequestInTurn(GetParam(), [&](InjectedFailure& failure) {
      Neighborhood result;
      bool failed = false;
      try {
        const Armed armed(failure);
        result = factory.call();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      if (!failed) {
        EXPECT_EQ(RecordState(result), expected) << "request " << failure.request();
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Allocators, ConstructionFaults,
                         ::testing::Values(Allocator::OperatorNew, Allocator::HostMalloc),
                         [](const ::testing::TestParamInfo<Allocator>& info) {
                           return info.param == Allocator::OperatorNew ? "OperatorNew"
                                                                       : "HostMalloc";
                         });

// 3^12 neighbors of 12 offsets take some 70 MB, the list itself 13 MB of
// them. Under a limit of 32 MB the factory must find that out before it
// builds the neighbors, not after building a third of them; 3^10 neighbors
// (7 MB) still fit.
TEST(ConnectivityFaults, AFullBlockBeyondTheMemoryLimitLeavesAtOnce) {
  const LiveBlocks before = LiveBlocks::now();
  bool refused = false;
  long requests = 0;
  {
    const fault::ByteLimit limit(std::size_t(32) << 20);
    try {
      Neighborhood::defaultConnectivityNeighborhood(12);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    requests = limit.requests();
  }
  const LiveBlocks after = LiveBlocks::now();
  EXPECT_EQ(after, before);
  EXPECT_TRUE(refused);
  EXPECT_LE(requests, 3);

  std::size_t numNeighbors = 0;
  {
    const fault::ByteLimit limit(std::size_t(32) << 20);
    numNeighbors = Neighborhood::defaultConnectivityNeighborhood(10).getNumNeighbors();
  }
  EXPECT_EQ(numNeighbors, 59049u);
}

}  // namespace
