/*
 * Checks the two factories that turn a host array into a Neighborhood: one reads the array as a
 * domain, the other may take a single element as a connectivity. A random sweep compares both with
 * the model in domain_model, where a raised identifier is an outcome like any other. The tests
 * after it fix single rules by results worked by hand. The shared fixture compares the live
 * koMalloc blocks before and after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "DomainModel.h"
#include "DomainTestArrays.h"
#include "ErrorExpectations.h"
#include "zvneighborhood/Neighborhood.h"

namespace {

namespace nb = images::neighborhood;
using Offsets = Neighborhood::Offsets;
using List = std::vector<Offsets>;
using Sizes = std::vector<std::size_t>;

class DomainArrayConversion : public NoScratchBlockLeft {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Named modes, then raw integers up to the limits of int. The model sends a mode without a case of
// its own to subscript 0, so such a mode acts like CENTER_FIRST and raises nothing.
const int kCentreModes[] = {CENTER_MIDDLE_ROUND_UP, CENTER_MIDDLE_ROUND_DOWN, CENTER_FIRST,
                            CENTER_LAST, 1, -1, 3, 7, INT_MIN, INT_MAX};

Neighborhood fromDomain(const ArrayPtr& domain, int centerMode) {
  return Neighborhood::createNeighborhoodFromDomainArray(domain.get(), centerMode);
}

Neighborhood fromDomainOrScalar(const ArrayPtr& domain, int centerMode) {
  return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain.get(), centerMode);
}

// Every class the library reads and two it does not, complex now and then
// and sparse more rarely, against the domain model.
TEST_F(DomainArrayConversion, RandomDomainsMatchTheModel) {
  const int elementClasses[] = {ko::LogicalClass, ko::DoubleClass, ko::SingleClass,
                                ko::Int8Class,    ko::UInt8Class,  ko::Int16Class,
                                ko::UInt16Class,  ko::Int32Class,  ko::UInt32Class,
                                5,                14};
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<std::size_t> sizeOf(1, 4);
  std::uniform_int_distribution<int> flagOf(0, 15);
  for (int elementClass : elementClasses) {
    for (std::size_t numDims = 1; numDims <= 4; ++numDims) {
      for (int trial = 0; trial < 25; ++trial) {
        Sizes sizes(numDims);
        for (std::size_t& size : sizes) size = sizeOf(rng);
        // One trial without elements, one with a single element (the scalar
        // path of createNeighborhoodFromDomainArrayOrScalar).
        if (trial == 0) sizes[numDims - 1] = 0;
        if (trial == 1) sizes.assign(numDims, 1);
        const int flags = flagOf(rng);
        // Of the draws 0 to 15, four make the array complex and one makes it sparse, never both at
        // once.
        const ArrayPtr domain = makeArray(elementClass, sizes, {flags < 4, flags == 15});
        fillWithTypicalValues(domain.get(), rng);

        for (int centerMode : kCentreModes) {
          SCOPED_TRACE(testing::Message() << "class " << elementClass << ", " << numDims
                                          << " dims, trial " << trial << ", mode " << centerMode);
          ASSERT_EQ(outcomeOfFromDomain(domain.get(), centerMode),
                    domain_model::fromDomain(domain.get(), centerMode));
          ASSERT_EQ(outcomeOfFromDomainOrScalar(domain.get(), centerMode),
                    domain_model::fromDomainOrScalar(domain.get(), centerMode));
        }
      }
    }
  }
}

// ---- Cases worked by hand ----

TEST_F(DomainArrayConversion, FullSquareOfOnesIsTheFullBlock) {
  const ArrayPtr ones = makeDoubleArray({3, 3}, std::vector<double>(9, 1.0));
  EXPECT_EQ(fromDomain(ones, CENTER_MIDDLE_ROUND_UP).getNeighbors(),
            Neighborhood::defaultConnectivityNeighborhood(2).getNeighbors());
}

TEST_F(DomainArrayConversion, NeighborsFollowStorageOrder) {
  // Ones at (row, column) (1, 0), (0, 1), (1, 1), (2, 1), (1, 2).
  const ArrayPtr plus = makeFilledArray<std::uint8_t>(ko::LogicalClass, {3, 3},
                                                      {0, 1, 0, 1, 1, 1, 0, 1, 0});
  // The set bytes lie at indices 1, 3, 4, 5 and 7, counted down the columns. Index 7 is row 1,
  // column 2, which less the centre (1, 1) gives {0, 1}. Both modes share one list because 3 / 2
  // and (3 - 1) / 2 are both 1.
  for (int centerMode : {CENTER_MIDDLE_ROUND_UP, CENTER_MIDDLE_ROUND_DOWN}) {
    EXPECT_EQ(fromDomain(plus, centerMode).getNeighbors(),
              (List{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
  }
}

TEST_F(DomainArrayConversion, CentreModesOnAnEvenRow) {
  const ArrayPtr row = makeDoubleArray({1, 4}, {1, 1, 1, 1});
  // For four columns the centre is 4 / 2 = 2 rounding up, (4 - 1) / 2 = 1 rounding down and 3 for
  // the last, and it is subtracted from columns 0 to 3. The single row has centre 0 in every mode.
  const struct {
    int centerMode;
    List expected;
  } cases[] = {
      {CENTER_MIDDLE_ROUND_UP, {{0, -2}, {0, -1}, {0, 0}, {0, 1}}},
      {CENTER_MIDDLE_ROUND_DOWN, {{0, -1}, {0, 0}, {0, 1}, {0, 2}}},
      {CENTER_FIRST, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {1, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {-1, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {CENTER_LAST, {{0, -3}, {0, -2}, {0, -1}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centerMode);
    EXPECT_EQ(fromDomain(row, c.centerMode).getNeighbors(), c.expected);
  }
}

TEST_F(DomainArrayConversion, EmptyOrZeroDomainsKeepTheirDimensionCount) {
  const struct {
    Sizes sizes;
  } cases[] = {{{3, 3}}, {{0, 0}}, {{3, 0, 2}}, {{2, 2, 2, 2}}};
  for (const auto& c : cases) {
    // Nothing is written here, so the nonempty cases need the host to create elements as zeros.
    const ArrayPtr zeros = makeArray(ko::DoubleClass, c.sizes);
    for (int centerMode : kCentreModes) {
      const Neighborhood nhood = fromDomain(zeros, centerMode);
      EXPECT_EQ(nhood.getNumNeighbors(), 0u);
      // With no neighbors to measure, the count must come from the array's shape: {3, 0, 2} gives
      // 3.
      EXPECT_EQ(nhood.getNumDims(), c.sizes.size());
    }
  }
}

// Marking compares by value, not by bits: NaN differs from zero and -0.0 equals it, so NaN, -0.0,
// 1 marks rows 0 and 2.
TEST_F(DomainArrayConversion, FloatingPointNaNCountsAndNegativeZeroDoesNot) {
  const ArrayPtr doubles = makeDoubleArray({3, 1}, {kNaN, -0.0, 1});
  EXPECT_EQ(fromDomain(doubles, CENTER_FIRST).getNeighbors(), (List{{0, 0}, {2, 0}}));
  const ArrayPtr singles = makeFilledArray<float>(
      ko::SingleClass, {3, 1}, {-0.0f, std::numeric_limits<float>::quiet_NaN(), 0});
  EXPECT_EQ(fromDomain(singles, CENTER_FIRST).getNeighbors(), (List{{1, 0}}));
}

TEST_F(DomainArrayConversion, ComplexDomainsAreReadByTheirRealParts) {
  const ArrayPtr complex = makeDoubleArray({2, 1}, {0, 1}, {true, false});
  double* imaginary = static_cast<double*>(koGetImaginaryElements(complex.get()));
  // Row 0 has real part 0 and must stay out although its imaginary part is 5.
  imaginary[0] = imaginary[1] = 5;
  EXPECT_EQ(fromDomain(complex, CENTER_FIRST).getNeighbors(), (List{{1, 0}}));
}

TEST_F(DomainArrayConversion, ThreeDimensionalDomainGivesThreeComponents) {
  const ArrayPtr cube =
      makeFilledArray<std::uint16_t>(ko::UInt16Class, {3, 3, 3}, std::vector<std::uint16_t>(27, 9));
  EXPECT_EQ(fromDomain(cube, CENTER_MIDDLE_ROUND_UP).getNeighbors(),
            Neighborhood::defaultConnectivityNeighborhood(3).getNeighbors());
}

TEST_F(DomainArrayConversion, UnsupportedElementClassesAreRefused) {
  for (int elementClass : {INT_MIN, -1, 0, 1, 2, 4, 5, 14, 15, 99}) {
    SCOPED_TRACE(elementClass);
    const ArrayPtr domain = makeArray(elementClass, {2, 2});
    EXPECT_RAISES(fromDomain(domain, CENTER_FIRST), nb::unsupportedDataType);
    EXPECT_RAISES(fromDomainOrScalar(domain, CENTER_FIRST), nb::unsupportedDataType);
  }
}

// The stand-alone host keeps dense storage behind a sparse array, which
// would read as a neighborhood if the factories did not refuse it first.
TEST_F(DomainArrayConversion, SparseDomainsAreRefusedBeforeAnythingElse) {
  // The class 5 case would raise unsupportedDataType if the class were looked at first, and the 1
  // by 1 case could be taken for a scalar.
  const struct {
    int elementClass;
    Sizes sizes;
  } cases[] = {{ko::DoubleClass, {3, 3}}, {ko::LogicalClass, {2, 1}},
               {ko::DoubleClass, {1, 1}}, {5, {2, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elementClass);
    const ArrayPtr sparse = makeArray(c.elementClass, c.sizes, {false, true});
    // The element count serves as a byte count: 9 of the 72 bytes for 3 by 3 doubles, enough to
    // make the first element nonzero.
    std::memset(koGetRealElements(sparse.get()), 1, koGetNumberOfElements(sparse.get()));
    EXPECT_RAISES(fromDomain(sparse, CENTER_FIRST), nb::domainMustBeNonsparse);
    EXPECT_RAISES(fromDomainOrScalar(sparse, CENTER_FIRST), nb::domainMustBeNonsparse);
  }
}

TEST_F(DomainArrayConversion, OneElementValuesRouteByTheirTruncation) {
  const List connectivity4 = fromDomainOrScalar(makeDoubleArray({1, 1}, {4}), 0).getNeighbors();
  const List connectivity6 = fromDomainOrScalar(makeDoubleArray({1, 1}, {6}), 0).getNeighbors();
  // The centre is included, so 4 + 1 and 6 + 1. Fixing the sizes keeps the table below from only
  // comparing the factory with itself.
  ASSERT_EQ(connectivity4.size(), 5u);
  ASSERT_EQ(connectivity6.size(), 7u);
  const List centreOnly = {{0, 0, 0}};
  const List centre2d = {{0, 0}};
  // Truncation only picks the path. 4.9 becomes 4, a connectivity; 0.5 becomes 0 and goes to the
  // domain path, where the uncut value is nonzero and marks the one element. Results other than 0,
  // 1 and the connectivities give the centre in three dimensions, as do NaN, infinities and values
  // beyond 32 bits.
  const struct {
    double value;
    List expected;
  } cases[] = {
      {4.9, connectivity4},
      {-0.0, {}},
      {0, {}},
      {1, centre2d},
      {0.5, centre2d},
      {1.5, centre2d},
      {-0.5, centre2d},
      {3, centreOnly},
      {-1, centreOnly},
      {kNaN, centreOnly},
      {1e10, centreOnly},
      {-1e10, centreOnly},
      {kInf, centreOnly},
      {-kInf, centreOnly},
      {2147483647.0, centreOnly},
      {2147483648.0, centreOnly},
      {-2147483648.0, centreOnly},
      {-2147483649.0, centreOnly},
      {6.99, connectivity6},
  };
  for (const auto& c : cases) {
    // The mode cannot matter: a size of 1 has centre 0 in every mode, and a connectivity does not
    // use it.
    for (int centerMode : kCentreModes) {
      SCOPED_TRACE(testing::Message() << "value " << c.value << ", mode " << centerMode);
      const Neighborhood nhood = fromDomainOrScalar(makeDoubleArray({1, 1}, {c.value}), centerMode);
      EXPECT_EQ(nhood.getNeighbors(), c.expected);
      EXPECT_EQ(nhood.getNumDims(), c.expected.empty() ? 2u : c.expected.front().size());
    }
  }
}

TEST_F(DomainArrayConversion, OneElementIntegerAndLogicalDomains) {
  const ArrayPtr eight = makeFilledArray<std::uint8_t>(ko::UInt8Class, {1, 1}, {8});
  EXPECT_EQ(fromDomainOrScalar(eight, CENTER_LAST).getNeighbors(),
            Neighborhood::defaultConnectivityNeighborhood(2).getNeighbors());
  const ArrayPtr minusFour = makeFilledArray<std::int8_t>(ko::Int8Class, {1, 1}, {-4});
  EXPECT_EQ(fromDomainOrScalar(minusFour, CENTER_FIRST).getNeighbors(), (List{{0, 0, 0}}));
  // True is 1 and takes the domain path, so the three components come from the array's own three
  // dimensions. minusFour gets the same list the other way, since -4 names no connectivity.
  const ArrayPtr yes = makeFilledArray<std::uint8_t>(ko::LogicalClass, {1, 1, 1}, {1});
  EXPECT_EQ(fromDomainOrScalar(yes, CENTER_LAST).getNeighbors(), (List{{0, 0, 0}}));
}

TEST_F(DomainArrayConversion, SeveralElementsAlwaysTakeTheDomainPath) {
  const ArrayPtr fours = makeDoubleArray({2, 1}, {4, 4});
  EXPECT_EQ(fromDomainOrScalar(fours, CENTER_MIDDLE_ROUND_UP).getNeighbors(),
            (List{{-1, 0}, {0, 0}}));
}

TEST_F(DomainArrayConversion, FailingScratchAllocationLeavesNoBlock) {
  // Taken before ones exists and compared while it lives, so the array itself must not count as a
  // koMalloc block.
  const std::size_t before = koStandaloneLiveBlocks();
  const ArrayPtr ones = makeDoubleArray({3, 3}, std::vector<double>(9, 1.0));
  // With 0 the first allocation fails; with 1 the second does, and the first block must be freed
  // as the exception leaves. Both calls must throw, so each factory has to allocate at least twice
  // here.
  for (long successes : {0L, 1L}) {
    SCOPED_TRACE(successes);
    koStandaloneFailMallocAfter(successes);
    EXPECT_THROW(fromDomain(ones, CENTER_MIDDLE_ROUND_UP), std::bad_alloc);
    EXPECT_EQ(koStandaloneLiveBlocks(), before);
    koStandaloneFailMallocAfter(successes);
    EXPECT_THROW(fromDomainOrScalar(ones, CENTER_MIDDLE_ROUND_UP), std::bad_alloc);
    EXPECT_EQ(koStandaloneLiveBlocks(), before);
  }
}

}  // namespace
