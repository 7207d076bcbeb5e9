// A user's domain argument, decoded from the fuzzer's bytes into a host array
// of any class id, up to 4 dimensions of up to 8, complex or sparse, with any
// elements, and a centre mode. checkDomain and both factories must give a
// result or one of the library's identifiers, never anything else; the
// identifier and every neighborhood that results must match a plain reading
// of the array and of the connectivity tables. No host block may outlive a
// call, whichever way it leaves.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"
#include "zvneighborhood/koStandaloneHost.h"

namespace {

namespace nb = images::neighborhood;
using Offsets = Neighborhood::Offsets;

constexpr std::size_t kMaxDims = 4;
constexpr std::size_t kMaxSize = 8;

struct ArrayDeleter {
  void operator()(koArray* array) const { koDestroyArray(array); }
};
using ArrayPtr = std::unique_ptr<koArray, ArrayDeleter>;

// The outcome of a call: the identifier it raised, or the neighborhood.
struct Outcome {
  std::string identifier;  // empty when a neighborhood resulted
  std::size_t numDims = 0;
  std::vector<Offsets> neighbors;

  bool operator==(const Outcome& other) const {
    return identifier == other.identifier && numDims == other.numDims &&
           neighbors == other.neighbors;
  }
};

template <class Id>
Outcome raised() {
  Outcome outcome;
  outcome.identifier = Id::identifier();
  return outcome;
}

Outcome resulting(std::size_t numDims, std::vector<Offsets> neighbors) {
  Outcome outcome;
  outcome.numDims = numDims;
  outcome.neighbors = std::move(neighbors);
  return outcome;
}

template <class Call>
Outcome outcomeOf(Call call) {
  const std::size_t liveBefore = koStandaloneLiveBlocks();
  Outcome outcome;
  try {
    Neighborhood nhood = call();
    FUZZ_CHECK(nhood.getNumNeighbors() == nhood.getNeighbors().size());
    outcome = resulting(nhood.getNumDims(), nhood.getNeighbors());
  } catch (const ko::MsgIdException& error) {
    outcome.identifier = error.identifier();
  }
  FUZZ_CHECK(koStandaloneLiveBlocks() == liveBefore);
  return outcome;
}

// Class ids: mostly the ones the library reads, sometimes any other.
int anyElementClass(FuzzInput& in) {
  static const int kRead[] = {3, 6, 7, 8, 9, 10, 11, 12, 13};
  static const int kOthers[] = {0,
                                1,
                                2,
                                4,
                                5,
                                14,
                                15,
                                255,
                                -1,
                                std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()};
  const unsigned choice = in.byte();
  if (choice < 224) return kRead[choice % 9];
  return kOthers[choice % 11];
}

int anyCentreMode(FuzzInput& in) {
  static const int kModes[] = {CENTER_MIDDLE_ROUND_UP, CENTER_MIDDLE_ROUND_DOWN, CENTER_FIRST,
                               CENTER_LAST};
  const unsigned choice = in.below(6);
  return choice < 4 ? kModes[choice] : in.integer<int>();
}

// Element width in bytes as the stand-alone host stores each class.
std::size_t widthOf(int elementClass) {
  switch (elementClass) {
    case 3:
    case 8:
    case 9:
      return 1;
    case 10:
    case 11:
      return 2;
    case 7:
    case 12:
    case 13:
      return 4;
    default:
      return 8;
  }
}

template <class T>
T elementAs(const unsigned char* storage, std::size_t i) {
  T value;
  std::memcpy(&value, storage + i * sizeof(T), sizeof(T));
  return value;
}

// Writes a value that domains typically hold (0, 1, -0, NaN, fractions, the
// connectivities, extremes) as element i of type T.
template <class T>
void writeTypical(unsigned char* storage, std::size_t i, unsigned pick) {
  static const double kTypical[] = {0,  1,  -0.0, NAN, 0.5,  -0.5, 4,   6,        8,
                                    18, 26, 2,    -1,  1e10, -4.9, 4.9, INFINITY, 255};
  const double value = kTypical[pick % (sizeof kTypical / sizeof kTypical[0])];
  T typed;
  if constexpr (std::is_floating_point_v<T>) {
    typed = static_cast<T>(value);
  } else {
    // Integers take the value where it is representable, and 1 elsewhere.
    const bool fits = std::isfinite(value) && value >= double(std::numeric_limits<T>::min()) &&
                      value <= double(std::numeric_limits<T>::max());
    typed = fits ? static_cast<T>(value) : T{1};
  }
  std::memcpy(storage + i * sizeof(T), &typed, sizeof(T));
}

void fillElements(int elementClass, unsigned char* storage, std::size_t count, FuzzInput& in) {
  const bool raw = in.below(4) == 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (raw) {
      for (std::size_t b = 0; b < widthOf(elementClass); ++b) {
        storage[i * widthOf(elementClass) + b] = in.byte();
      }
      continue;
    }
    const unsigned pick = in.byte();
    switch (elementClass) {
      case 3:
        storage[i] = static_cast<unsigned char>(pick % 3 == 2 ? pick : pick % 3);
        break;
      case 7:
        writeTypical<float>(storage, i, pick);
        break;
      case 8:
        writeTypical<std::int8_t>(storage, i, pick);
        break;
      case 9:
        writeTypical<std::uint8_t>(storage, i, pick);
        break;
      case 10:
        writeTypical<std::int16_t>(storage, i, pick);
        break;
      case 11:
        writeTypical<std::uint16_t>(storage, i, pick);
        break;
      case 12:
        writeTypical<std::int32_t>(storage, i, pick);
        break;
      case 13:
        writeTypical<std::uint32_t>(storage, i, pick);
        break;
      default:
        writeTypical<double>(storage, i, pick);
        break;
    }
  }
}

// Whether element i marks a neighbor: nonzero, and for floating point not
// equal to 0.0 (NaN counts, -0.0 does not).
bool marksNeighbor(int elementClass, const unsigned char* storage, std::size_t i) {
  switch (elementClass) {
    case 3:
      return storage[i] != 0;
    case 6:
      return elementAs<double>(storage, i) != 0.0;
    case 7:
      return elementAs<float>(storage, i) != 0.0f;
    case 8:
      return elementAs<std::int8_t>(storage, i) != 0;
    case 9:
      return elementAs<std::uint8_t>(storage, i) != 0;
    case 10:
      return elementAs<std::int16_t>(storage, i) != 0;
    case 11:
      return elementAs<std::uint16_t>(storage, i) != 0;
    case 12:
      return elementAs<std::int32_t>(storage, i) != 0;
    default:
      return elementAs<std::uint32_t>(storage, i) != 0;
  }
}

bool isReadClass(int elementClass) {
  return elementClass == 3 || (elementClass >= 6 && elementClass <= 13);
}

struct Domain {
  int elementClass;
  std::vector<std::size_t> sizes;
  std::size_t numElements;
  bool isComplex;
  bool isSparse;
  const unsigned char* storage;
  const koArray* array;
};

std::int64_t centreSubscript(int centerMode, std::size_t size) {
  switch (centerMode) {
    case CENTER_MIDDLE_ROUND_UP:
      return static_cast<std::int64_t>(size / 2);
    case CENTER_MIDDLE_ROUND_DOWN:
      return static_cast<std::int64_t>((size - 1) / 2);
    case CENTER_LAST:
      return static_cast<std::int64_t>(size - 1);
    default:
      return 0;
  }
}

Outcome expectedFromDomain(const Domain& domain, int centerMode) {
  if (domain.isSparse) return raised<nb::domainMustBeNonsparse>();
  if (!isReadClass(domain.elementClass)) return raised<nb::unsupportedDataType>();
  std::vector<Offsets> neighbors;
  for (std::size_t i = 0; i < domain.numElements; ++i) {
    if (!marksNeighbor(domain.elementClass, domain.storage, i)) continue;
    Offsets neighbor;
    std::size_t rest = i;
    for (std::size_t size : domain.sizes) {
      neighbor.push_back(static_cast<std::int64_t>(rest % size) -
                         centreSubscript(centerMode, size));
      rest /= size;
    }
    neighbors.push_back(neighbor);
  }
  return resulting(domain.sizes.size(), neighbors);
}

// The 3 x 3 (x 3) block in column-major order, keeping the neighbors with at
// most `limit` nonzero components.
std::vector<Offsets> blockNeighbors(std::size_t numDims, std::size_t limit) {
  std::vector<Offsets> neighbors;
  std::size_t count = 1;
  for (std::size_t k = 0; k < numDims; ++k) count *= 3;
  for (std::size_t j = 0; j < count; ++j) {
    Offsets neighbor;
    std::size_t nonzero = 0;
    for (std::size_t k = 0, rest = j; k < numDims; ++k, rest /= 3) {
      neighbor.push_back(static_cast<std::int64_t>(rest % 3) - 1);
      nonzero += neighbor.back() != 0;
    }
    if (nonzero <= limit) neighbors.push_back(neighbor);
  }
  return neighbors;
}

Outcome expectedConnectivity(std::int32_t connectivity) {
  switch (connectivity) {
    case 4:
      return resulting(2, blockNeighbors(2, 1));
    case 8:
      return resulting(2, blockNeighbors(2, 2));
    case 6:
      return resulting(3, blockNeighbors(3, 1));
    case 18:
      return resulting(3, blockNeighbors(3, 2));
    case 26:
      return resulting(3, blockNeighbors(3, 3));
    default:
      return resulting(3, blockNeighbors(3, 0));
  }
}

// Truncation toward zero; NaN and values beyond 32 bits give the smallest
// 32-bit integer.
std::int32_t truncated(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

Outcome expectedFromDomainOrScalar(const Domain& domain, int centerMode) {
  if (domain.isSparse) return raised<nb::domainMustBeNonsparse>();
  if (domain.numElements == 1) {
    const std::int32_t connectivity = truncated(koGetScalar(domain.array));
    if (connectivity != 0 && connectivity != 1) return expectedConnectivity(connectivity);
  }
  return expectedFromDomain(domain, centerMode);
}

Outcome expectedValidation(const Domain& domain) {
  if (domain.elementClass != ko::DoubleClass || domain.isComplex) {
    return raised<nb::domainMustBeRealDoubleArray>();
  }
  if (domain.isSparse) return raised<nb::domainMustBeNonsparse>();
  if (domain.numElements == 1) {
    const double value = elementAs<double>(domain.storage, 0);
    for (double allowed : {0.0, 1.0, 4.0, 6.0, 8.0, 18.0, 26.0}) {
      if (value == allowed) return resulting(0, {});
    }
    return raised<nb::invalidScalarDomain>();
  }
  for (std::size_t i = 0; i < domain.numElements; ++i) {
    const double value = elementAs<double>(domain.storage, i);
    if (value != 0.0 && value != 1.0) return raised<nb::invalidDomain>();
  }
  return resulting(0, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Domain domain;
  domain.elementClass = anyElementClass(in);
  const std::uint8_t flags = in.byte();
  domain.isComplex = (flags & 1) != 0;
  domain.isSparse = (flags & 6) == 6;
  const std::size_t numDims = 1 + in.below(kMaxDims);
  for (std::size_t k = 0; k < numDims; ++k) domain.sizes.push_back(in.below(kMaxSize + 1));
  const int centerMode = anyCentreMode(in);

  ArrayPtr array(koCreateArray(domain.elementClass, numDims, domain.sizes.data(), domain.isComplex,
                               domain.isSparse));
  domain.array = array.get();
  domain.numElements = koGetNumberOfElements(domain.array);
  auto* storage = static_cast<unsigned char*>(koGetRealElements(domain.array));
  fillElements(domain.elementClass, storage, domain.numElements, in);
  if (domain.isComplex) {
    fillElements(domain.elementClass,
                 static_cast<unsigned char*>(koGetImaginaryElements(domain.array)),
                 domain.numElements, in);
  }
  domain.storage = storage;

  const Outcome validation = outcomeOf([&] {
    NeighborhoodUtilityMethods::checkDomain(domain.array);
    return Neighborhood();
  });
  FUZZ_CHECK(validation == expectedValidation(domain));

  const Outcome fromDomain = outcomeOf(
      [&] { return Neighborhood::createNeighborhoodFromDomainArray(domain.array, centerMode); });
  FUZZ_CHECK(fromDomain == expectedFromDomain(domain, centerMode));

  const Outcome fromEither = outcomeOf([&] {
    return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain.array, centerMode);
  });
  FUZZ_CHECK(fromEither == expectedFromDomainOrScalar(domain, centerMode));

  // A domain that passes validation always gives a neighborhood.
  if (validation.identifier.empty()) FUZZ_CHECK(fromEither.identifier.empty());

  const Outcome full =
      outcomeOf([&] { return Neighborhood::defaultConnectivityNeighborhood(numDims); });
  FUZZ_CHECK(full == resulting(numDims, blockNeighbors(numDims, numDims)));
  return 0;
}
