#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <type_traits>
#include <vector>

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
const int kCentreModes[] = {CENTER_MIDDLE_ROUND_UP, CENTER_MIDDLE_ROUND_DOWN, CENTER_FIRST,
                            CENTER_LAST, 1, -1, 3, 7, INT_MIN, INT_MAX};

Neighborhood fromDomain(const ArrayPtr& domain, int centerMode) {
  return Neighborhood::createNeighborhoodFromDomainArray(domain.get(), centerMode);
}

Neighborhood fromDomainOrScalar(const ArrayPtr& domain, int centerMode) {
  return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain.get(), centerMode);
}

// ---- A plain reading of a domain, element by element ----

// Element i of a stand-alone array of class elementClass, as its own type.
template <class T>
T elementAt(const koArray* array, std::size_t i) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(koGetRealElements(array)) + i * sizeof(T),
              sizeof(T));
  return value;
}

bool isNonzeroElement(const koArray* array, std::size_t i) {
  switch (koGetElementClass(array)) {
    case ko::LogicalClass:
      return koGetLogicals(array)[i] != 0;
    case ko::DoubleClass:
      return elementAt<double>(array, i) != 0.0;
    case ko::SingleClass:
      return elementAt<float>(array, i) != 0.0f;
    case ko::Int8Class:
      return elementAt<std::int8_t>(array, i) != 0;
    case ko::UInt8Class:
      return elementAt<std::uint8_t>(array, i) != 0;
    case ko::Int16Class:
      return elementAt<std::int16_t>(array, i) != 0;
    case ko::UInt16Class:
      return elementAt<std::uint16_t>(array, i) != 0;
    case ko::Int32Class:
      return elementAt<std::int32_t>(array, i) != 0;
    case ko::UInt32Class:
      return elementAt<std::uint32_t>(array, i) != 0;
    default:
      ADD_FAILURE() << "no reading for class " << koGetElementClass(array);
      return false;
  }
}

std::int64_t plainCentre(int centerMode, std::size_t size) {
  const auto d = static_cast<std::int64_t>(size);
  if (centerMode == 0) return d / 2;
  if (centerMode == 2) return (d - 1) / 2;
  if (centerMode == 8) return d - 1;
  return 0;
}

// Walks the subscripts in storage order with an odometer, dimension 0
// fastest, and keeps every nonzero element's offset from the centre.
List bruteForceNeighbors(const koArray* domain, int centerMode) {
  const std::size_t numDims = koGetDimensionCount(domain);
  const std::size_t* sizes = koGetDimensionSizes(domain);
  List neighbors;
  std::vector<std::size_t> subscripts(numDims, 0);
  for (std::size_t i = 0; i < koGetNumberOfElements(domain); ++i) {
    if (isNonzeroElement(domain, i)) {
      Offsets neighbor;
      for (std::size_t k = 0; k < numDims; ++k) {
        neighbor.push_back(static_cast<std::int64_t>(subscripts[k]) -
                           plainCentre(centerMode, sizes[k]));
      }
      neighbors.push_back(neighbor);
    }
    for (std::size_t k = 0; k < numDims; ++k) {
      if (++subscripts[k] < sizes[k]) break;
      subscripts[k] = 0;
    }
  }
  return neighbors;
}

// ---- Random domains of every element class ----

// Values worth drawing for T: mostly zeros and ones, and the extremes; for
// floating point also -0.0 (not a neighbor), NaN (a neighbor) and a fraction.
// No value truncates to a connectivity other than the centre alone.
template <class T>
std::vector<T> valuePool() {
  using Limits = std::numeric_limits<T>;
  if constexpr (std::is_floating_point_v<T>) {
    return {0, 0, -0.0f, 1, 1, T(0.5), T(-2.5), Limits::quiet_NaN(), Limits::infinity(),
            Limits::lowest()};
  } else {
    return {0, 0, 0, 1, 1, T(2), Limits::max(), Limits::min()};
  }
}

template <class T>
void fillRandomly(koArray* array, std::mt19937_64& rng) {
  const std::vector<T> pool = valuePool<T>();
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  auto* elements = static_cast<unsigned char*>(koGetRealElements(array));
  for (std::size_t i = 0; i < koGetNumberOfElements(array); ++i) {
    const T value = pool[pick(rng)];
    std::memcpy(elements + i * sizeof(T), &value, sizeof(T));
  }
}

void fillLogicalsRandomly(koArray* array, std::mt19937_64& rng) {
  const std::uint8_t pool[] = {0, 0, 1, 7, 255};
  std::uniform_int_distribution<std::size_t> pick(0, 4);
  for (std::size_t i = 0; i < koGetNumberOfElements(array); ++i) {
    koGetLogicals(array)[i] = pool[pick(rng)];
  }
}

struct ElementClassCase {
  int elementClass;
  void (*fill)(koArray*, std::mt19937_64&);
};

const ElementClassCase kElementClasses[] = {
    {ko::LogicalClass, fillLogicalsRandomly},  {ko::DoubleClass, fillRandomly<double>},
    {ko::SingleClass, fillRandomly<float>},    {ko::Int8Class, fillRandomly<std::int8_t>},
    {ko::UInt8Class, fillRandomly<std::uint8_t>}, {ko::Int16Class, fillRandomly<std::int16_t>},
    {ko::UInt16Class, fillRandomly<std::uint16_t>}, {ko::Int32Class, fillRandomly<std::int32_t>},
    {ko::UInt32Class, fillRandomly<std::uint32_t>},
};

// A one-element domain whose value truncates to neither 0 nor 1 names a
// connectivity; the pools hold only values that name the centre alone.
bool namesConnectivity(const koArray* domain) {
  if (koGetNumberOfElements(domain) != 1) return false;
  const double value = koGetScalar(domain);
  return !(value > -1.0 && value < 2.0);
}

TEST_F(DomainArrayConversion, RandomDomainsMatchAPlainReading) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<std::size_t> sizeOf(1, 4);
  for (const ElementClassCase& elementClass : kElementClasses) {
    for (std::size_t numDims = 1; numDims <= 4; ++numDims) {
      for (int trial = 0; trial < 25; ++trial) {
        Sizes sizes(numDims);
        for (std::size_t& size : sizes) size = sizeOf(rng);
        // One trial without elements, one with a single element (the scalar
        // path of createNeighborhoodFromDomainArrayOrScalar).
        if (trial == 0) sizes[numDims - 1] = 0;
        if (trial == 1) sizes.assign(numDims, 1);
        const ArrayPtr domain = makeArray(elementClass.elementClass, sizes);
        elementClass.fill(domain.get(), rng);

        for (int centerMode : kCentreModes) {
          SCOPED_TRACE(testing::Message() << "class " << elementClass.elementClass << ", "
                                          << numDims << " dims, trial " << trial << ", mode "
                                          << centerMode);
          const List expected = bruteForceNeighbors(domain.get(), centerMode);
          const Neighborhood nhood = fromDomain(domain, centerMode);
          ASSERT_EQ(nhood.getNeighbors(), expected);
          EXPECT_EQ(nhood.getNumNeighbors(), expected.size());
          EXPECT_EQ(nhood.getNumDims(), numDims);

          const Neighborhood either = fromDomainOrScalar(domain, centerMode);
          if (namesConnectivity(domain.get())) {
            EXPECT_EQ(either.getNeighbors(), (List{{0, 0, 0}}));
          } else {
            EXPECT_EQ(either.getNeighbors(), expected);
            EXPECT_EQ(either.getNumDims(), numDims);
          }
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
  for (int centerMode : {CENTER_MIDDLE_ROUND_UP, CENTER_MIDDLE_ROUND_DOWN}) {
    EXPECT_EQ(fromDomain(plus, centerMode).getNeighbors(),
              (List{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
  }
}

TEST_F(DomainArrayConversion, CentreModesOnAnEvenRow) {
  const ArrayPtr row = makeDoubleArray({1, 4}, {1, 1, 1, 1});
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
    const ArrayPtr zeros = makeArray(ko::DoubleClass, c.sizes);
    for (int centerMode : kCentreModes) {
      const Neighborhood nhood = fromDomain(zeros, centerMode);
      EXPECT_EQ(nhood.getNumNeighbors(), 0u);
      EXPECT_EQ(nhood.getNumDims(), c.sizes.size());
    }
  }
}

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
  const struct {
    int elementClass;
    Sizes sizes;
  } cases[] = {{ko::DoubleClass, {3, 3}}, {ko::LogicalClass, {2, 1}},
               {ko::DoubleClass, {1, 1}}, {5, {2, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elementClass);
    const ArrayPtr sparse = makeArray(c.elementClass, c.sizes, {false, true});
    std::memset(koGetRealElements(sparse.get()), 1, koGetNumberOfElements(sparse.get()));
    EXPECT_RAISES(fromDomain(sparse, CENTER_FIRST), nb::domainMustBeNonsparse);
    EXPECT_RAISES(fromDomainOrScalar(sparse, CENTER_FIRST), nb::domainMustBeNonsparse);
  }
}

TEST_F(DomainArrayConversion, OneElementValuesRouteByTheirTruncation) {
  const List connectivity4 = fromDomainOrScalar(makeDoubleArray({1, 1}, {4}), 0).getNeighbors();
  const List connectivity6 = fromDomainOrScalar(makeDoubleArray({1, 1}, {6}), 0).getNeighbors();
  ASSERT_EQ(connectivity4.size(), 5u);
  ASSERT_EQ(connectivity6.size(), 7u);
  const List centreOnly = {{0, 0, 0}};
  const List centre2d = {{0, 0}};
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
  const ArrayPtr yes = makeFilledArray<std::uint8_t>(ko::LogicalClass, {1, 1, 1}, {1});
  EXPECT_EQ(fromDomainOrScalar(yes, CENTER_LAST).getNeighbors(), (List{{0, 0, 0}}));
}

TEST_F(DomainArrayConversion, SeveralElementsAlwaysTakeTheDomainPath) {
  const ArrayPtr fours = makeDoubleArray({2, 1}, {4, 4});
  EXPECT_EQ(fromDomainOrScalar(fours, CENTER_MIDDLE_ROUND_UP).getNeighbors(),
            (List{{-1, 0}, {0, 0}}));
}

TEST_F(DomainArrayConversion, FailingScratchAllocationLeavesNoBlock) {
  const std::size_t before = koStandaloneLiveBlocks();
  const ArrayPtr ones = makeDoubleArray({3, 3}, std::vector<double>(9, 1.0));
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
