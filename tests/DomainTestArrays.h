#ifndef ZVNEIGHBORHOOD_TESTS_DOMAINTESTARRAYS_H
#define ZVNEIGHBORHOOD_TESTS_DOMAINTESTARRAYS_H

// Stand-alone host arrays for the construction tests, and a fixture that
// checks that no koMalloc block outlives a test.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "DomainElements.h"
#include "zvneighborhood/koStandaloneHost.h"

struct ArrayFlags {
  bool isComplex = false;
  bool isSparse = false;
};

inline ArrayPtr makeArray(int elementClass, const std::vector<std::size_t>& dims,
                          ArrayFlags flags = {}) {
  return ArrayPtr(
      koCreateArray(elementClass, dims.size(), dims.data(), flags.isComplex, flags.isSparse));
}

// An array of values, T matching elementClass, in column-major order.
template <class T>
ArrayPtr makeFilledArray(int elementClass, const std::vector<std::size_t>& dims,
                         const std::vector<T>& values, ArrayFlags flags = {}) {
  ArrayPtr array = makeArray(elementClass, dims, flags);
  EXPECT_EQ(koGetNumberOfElements(array.get()), values.size());
  if (!values.empty()) {
    std::memcpy(koGetRealElements(array.get()), values.data(), values.size() * sizeof(T));
  }
  return array;
}

inline ArrayPtr makeDoubleArray(const std::vector<std::size_t>& dims,
                                const std::vector<double>& values, ArrayFlags flags = {}) {
  return makeFilledArray(ko::DoubleClass, dims, values, flags);
}

// Typical domain values drawn at random into every element, the imaginary
// parts included.
inline void fillWithTypicalValues(koArray* array, std::mt19937_64& random) {
  std::uniform_int_distribution<std::size_t> pick(0, kNumTypicalDomainValues - 1);
  for (std::size_t i = 0; i < koGetNumberOfElements(array); ++i) {
    writeTypicalElement(array, i, pick(random));
    if (koHasImaginaryPart(array)) {
      writeTypicalElement(array, i, pick(random), koGetImaginaryElements(array));
    }
  }
}

// Every test of this fixture ends with as many live koMalloc blocks as it
// started with, whether its calls returned or raised, and with koMalloc
// failure injection switched off again.
class NoScratchBlockLeft : public ::testing::Test {
 protected:
  void SetUp() override { liveBlocksBefore = koStandaloneLiveBlocks(); }
  void TearDown() override {
    koStandaloneFailMallocAfter(-1);
    EXPECT_EQ(koStandaloneLiveBlocks(), liveBlocksBefore);
  }

 private:
  std::size_t liveBlocksBefore = 0;
};

#endif
