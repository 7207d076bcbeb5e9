// A user's domain argument, decoded from the fuzzer's bytes into a host array
// of any class id, up to 4 dimensions of up to 8, complex or sparse, with any
// elements, and a centre mode. checkDomain and both factories must give a
// result or one of the library's identifiers, never anything else; the
// identifier and every neighborhood that results must match the domain model
// that the tests share. No host block may outlive a call, whichever way it
// leaves.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "DomainElements.h"
#include "DomainModel.h"
#include "FuzzInput.h"
#include "NeighborhoodLists.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/koStandaloneHost.h"

namespace {

namespace model = domain_model;

constexpr std::size_t kMaxDims = 4;
constexpr std::size_t kMaxSize = 8;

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

// Typical values, or now and then raw bytes.
void fillElements(koArray* array, void* elements, FuzzInput& in) {
  const bool raw = in.below(4) == 0;
  const std::size_t width = storedElementWidth(koGetElementClass(array));
  auto* bytes = static_cast<unsigned char*>(elements);
  for (std::size_t i = 0; i < koGetNumberOfElements(array); ++i) {
    if (raw) {
      for (std::size_t b = 0; b < width; ++b) bytes[i * width + b] = in.byte();
    } else {
      writeTypicalElement(array, i, in.byte(), elements);
    }
  }
}

// The outcome of a call, which must return every host block it took,
// whichever way it leaves.
template <class Call>
DomainOutcome withoutLeaks(Call call) {
  const std::size_t liveBefore = koStandaloneLiveBlocks();
  DomainOutcome outcome = call();
  FUZZ_CHECK(koStandaloneLiveBlocks() == liveBefore);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int elementClass = anyElementClass(in);
  const std::uint8_t flags = in.byte();
  const bool isComplex = (flags & 1) != 0;
  const bool isSparse = (flags & 6) == 6;
  const std::size_t numDims = 1 + in.below(kMaxDims);
  std::vector<std::size_t> sizes;
  for (std::size_t k = 0; k < numDims; ++k) sizes.push_back(in.below(kMaxSize + 1));
  const int centerMode = anyCentreMode(in);

  ArrayPtr array(koCreateArray(elementClass, numDims, sizes.data(), isComplex, isSparse));
  const koArray* domain = array.get();
  fillElements(array.get(), koGetRealElements(domain), in);
  if (isComplex) fillElements(array.get(), koGetImaginaryElements(domain), in);

  const DomainOutcome validation = withoutLeaks([&] { return outcomeOfCheckDomain(domain); });
  FUZZ_CHECK(validation == model::validation(domain));

  const DomainOutcome fromDomain =
      withoutLeaks([&] { return outcomeOfFromDomain(domain, centerMode); });
  FUZZ_CHECK(fromDomain == model::fromDomain(domain, centerMode));

  const DomainOutcome fromEither =
      withoutLeaks([&] { return outcomeOfFromDomainOrScalar(domain, centerMode); });
  FUZZ_CHECK(fromEither == model::fromDomainOrScalar(domain, centerMode));

  // A domain that passes validation always gives a neighborhood.
  if (validation.identifier.empty()) FUZZ_CHECK(fromEither.identifier.empty());

  const DomainOutcome full = withoutLeaks(
      [&] { return outcomeOf([&] { return Neighborhood::defaultConnectivityNeighborhood(numDims); }); });
  FUZZ_CHECK(full == model::neighborhood(numDims, blockNeighbors(numDims, numDims)));
  return 0;
}
