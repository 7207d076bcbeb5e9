#ifndef ZVNEIGHBORHOOD_TESTS_FAILINGOPERATORNEW_H
#define ZVNEIGHBORHOOD_TESTS_FAILINGOPERATORNEW_H

// The test program replaces the global operator new so that a test can make
// the k-th allocation from now fail with std::bad_alloc.
namespace failing_new {

// The next successes allocations succeed and every later one throws;
// -1 (the default) never fails.
void failAfter(long successes);

}  // namespace failing_new

#endif
