/*
 * Checks which host arrays checkDomain accepts and which identifier it raises for the rest. Fixed
 * cases cover the rule for one element, the rule for several and the order of the checks. A random
 * sweep then compares the outcome with domain_model::validation, a passing call being recorded as
 * an empty neighborhood. The shared fixture also compares the live koMalloc blocks before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "DomainModel.h"
#include "DomainTestArrays.h"
#include "ErrorExpectations.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

namespace nb = images::neighborhood;
using Sizes = std::vector<std::size_t>;

class DomainValidation : public NoScratchBlockLeft {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void check(const ArrayPtr& domain) { NeighborhoodUtilityMethods::checkDomain(domain.get()); }

TEST_F(DomainValidation, AcceptsRealFullArraysOfZerosAndOnes) {
  // The 0 by 0 array passes because it has no element to refuse, and -0.0 because it equals 0.0.
  const struct {
    Sizes sizes;
    std::vector<double> values;
  } cases[] = {
      {{3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0}},
      {{3, 3}, std::vector<double>(9, 0.0)},
      {{0, 0}, {}},
      {{2, 1, 2}, {1, -0.0, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_NO_THROW(check(makeDoubleArray(c.sizes, c.values)));
  }
}

TEST_F(DomainValidation, OneElementMustBeAnAllowedScalar) {
  for (double allowed : {0.0, -0.0, 1.0, 4.0, 6.0, 8.0, 18.0, 26.0}) {
    SCOPED_TRACE(allowed);
    EXPECT_NO_THROW(check(makeDoubleArray({1, 1}, {allowed})));
  }
  // Values are compared exactly, without truncation: 4.5 is refused here, though the factory that
  // accepts scalars cuts 4.9 to 4. NaN equals no allowed value.
  for (double refused : {2.0, 5.0, 4.5, 27.0, -4.0, kNaN, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(refused);
    EXPECT_RAISES(check(makeDoubleArray({1, 1}, {refused})), nb::invalidScalarDomain);
  }
}

TEST_F(DomainValidation, SeveralElementsMustEachBeZeroOrOne) {
  // A 4 is allowed only alone, and the 2 in the last place is found only if every element is
  // looked at.
  const struct {
    Sizes sizes;
    std::vector<double> values;
  } cases[] = {
      {{2, 1}, {4, 4}},
      {{1, 2}, {1, kNaN}},
      {{1, 2}, {0, 0.5}},
      {{3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_RAISES(check(makeDoubleArray(c.sizes, c.values)), nb::invalidDomain);
  }
}

// Each array below fails more than one check; the identifier raised shows
// which check comes first: class, then imaginary part, then sparseness, then
// the values.
TEST_F(DomainValidation, ChecksRunInOrder) {
  const struct {
    const char* what;
    int elementClass;
    Sizes sizes;
    ArrayFlags flags;
    double firstValue;
    // True expects domainMustBeRealDoubleArray, false domainMustBeNonsparse; no row expects a
    // value error, even where the value is 2 or 5.
    bool raisesRealDouble;
  } cases[] = {
      {"logical, 0 and 1", ko::LogicalClass, {2, 2}, {}, 1, true},
      {"one true logical", ko::LogicalClass, {1, 1}, {}, 1, true},
      {"uint8, 0 and 1", ko::UInt8Class, {3, 3}, {}, 1, true},
      {"sparse logical", ko::LogicalClass, {2, 2}, {false, true}, 1, true},
      {"int32 holding 5", ko::Int32Class, {1, 1}, {}, 5, true},
      {"complex double holding 2", ko::DoubleClass, {2, 2}, {true, false}, 2, true},
      {"sparse complex double", ko::DoubleClass, {2, 2}, {true, true}, 1, true},
      {"sparse double holding 2", ko::DoubleClass, {2, 2}, {false, true}, 2, false},
      {"sparse double holding 5", ko::DoubleClass, {1, 1}, {false, true}, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ArrayPtr domain = makeArray(c.elementClass, c.sizes, c.flags);
    // The write must fit the class: a double stored in a logical array would run past its one-byte
    // element.
    if (c.elementClass == ko::DoubleClass) {
      static_cast<double*>(koGetRealElements(domain.get()))[0] = c.firstValue;
    } else if (c.elementClass == ko::Int32Class) {
      static_cast<std::int32_t*>(koGetRealElements(domain.get()))[0] = 5;
    } else {
      static_cast<std::uint8_t*>(koGetRealElements(domain.get()))[0] = 1;
    }
    if (c.raisesRealDouble) {
      EXPECT_RAISES(check(domain), nb::domainMustBeRealDoubleArray);
    } else {
      EXPECT_RAISES(check(domain), nb::domainMustBeNonsparse);
    }
  }
}

TEST_F(DomainValidation, EveryClassButDoubleIsRefused) {
  for (int elementClass : {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}) {
    SCOPED_TRACE(elementClass);
    EXPECT_RAISES(check(makeArray(elementClass, {1, 1})), nb::domainMustBeRealDoubleArray);
  }
}

TEST_F(DomainValidation, ComplexDoubleIsRefusedWhateverItsParts) {
  // A real 1 would pass, so the refusal rests on the imaginary part being there, whatever it
  // holds.
  const ArrayPtr complex = makeDoubleArray({1, 1}, {1}, {true, false});
  EXPECT_RAISES(check(complex), nb::domainMustBeRealDoubleArray);
}

// Random arrays of double and of other classes, complex or sparse now and
// then, of any shape, holding typical values, against the domain model.
TEST_F(DomainValidation, RandomDomainsMatchTheModel) {
  std::mt19937_64 rng(20240612);
  std::uniform_int_distribution<std::size_t> dimsOf(1, 4);
  std::uniform_int_distribution<std::size_t> sizeOf(0, 3);
  std::uniform_int_distribution<int> classOf(0, 15);
  std::uniform_int_distribution<int> flagOf(0, 15);
  for (int trial = 0; trial < 3000; ++trial) {
    // Mostly one element or a few: the scalar rule and the element rule.
    Sizes sizes(dimsOf(rng), 1);
    // Every third trial keeps all sizes at 1; the others draw 0 to 3 for each dimension, giving
    // from none to 81 elements.
    if (trial % 3 != 0) {
      for (std::size_t& size : sizes) size = sizeOf(rng);
    }
    const int drawn = classOf(rng);
    // Ten draws in sixteen become double, since another class fails at the first check and leaves
    // the value rules untried.
    const int elementClass = drawn < 10 ? ko::DoubleClass : drawn;
    const int flags = flagOf(rng);
    const ArrayPtr domain = makeArray(elementClass, sizes, {flags == 0, flags == 1});
    // Ten of the 24 typical values pass alone but only five (0, 1, 0, 1, -0.0) among several, so a
    // pair of real doubles passes about once in 23 tries.
    fillWithTypicalValues(domain.get(), rng);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", class " << elementClass);
    ASSERT_EQ(outcomeOfCheckDomain(domain.get()), domain_model::validation(domain.get()));
  }
}

}  // namespace
