#ifndef ZVNEIGHBORHOOD_TESTS_DOMAINMODEL_H
#define ZVNEIGHBORHOOD_TESTS_DOMAINMODEL_H

// What checkDomain and the two domain factories must give for a host array,
// worked out element by element from the array's own queries and the
// connectivity tables; and the same outcome recorded from the library's
// calls. Shared by the domain tests and the domain fuzzer, so it uses no test
// framework.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DomainElements.h"
#include "NeighborhoodLists.h"
#include "Subscripts.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"
#include "zvneighborhood/koHost.h"

// The identifier a call raised, or the neighborhood it gave.
struct DomainOutcome {
  std::string identifier;  // empty when the call returned
  std::size_t numDims = 0;
  std::size_t numNeighbors = 0;  // as the record counts them
  std::vector<Neighborhood::Offsets> neighbors;

  bool operator==(const DomainOutcome& other) const {
    return identifier == other.identifier && numDims == other.numDims &&
           numNeighbors == other.numNeighbors && neighbors == other.neighbors;
  }
  bool operator!=(const DomainOutcome& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const DomainOutcome& outcome) {
  if (!outcome.identifier.empty()) return out << "raises " << outcome.identifier;
  out << outcome.numDims << " dims, " << outcome.numNeighbors << " neighbors:";
  for (const Neighborhood::Offsets& neighbor : outcome.neighbors) {
    out << " (";
    for (std::size_t k = 0; k < neighbor.size(); ++k) out << (k ? "," : "") << neighbor[k];
    out << ")";
  }
  return out;
}

namespace domain_model {

namespace nb = images::neighborhood;
using Offsets = Neighborhood::Offsets;

template <class Id>
DomainOutcome raised() {
  DomainOutcome outcome;
  outcome.identifier = Id::identifier();
  return outcome;
}

inline DomainOutcome neighborhood(std::size_t numDims, std::vector<Offsets> neighbors) {
  DomainOutcome outcome;
  outcome.numDims = numDims;
  outcome.numNeighbors = neighbors.size();
  outcome.neighbors = std::move(neighbors);
  return outcome;
}

// Whether element i marks a neighbor: nonzero, and for floating point not
// equal to 0.0 (NaN counts, -0.0 does not). Only for the classes read.
inline bool marksNeighbor(const koArray* domain, std::size_t i) {
  bool marks = false;
  const int elementClass = koGetElementClass(domain);
  visitReadElementType(elementClass, [&](auto type) {
    using T = typename decltype(type)::type;
    const void* elements = elementClass == ko::LogicalClass
                               ? static_cast<const void*>(koGetLogicals(domain))
                               : koGetRealElements(domain);
    marks = elementAt<T>(elements, i) != T{0};
  });
  return marks;
}

inline std::int64_t centreSubscript(int centerMode, std::size_t size) {
  const auto d = static_cast<std::int64_t>(size);
  switch (centerMode) {
    case CENTER_MIDDLE_ROUND_UP:
      return d / 2;
    case CENTER_MIDDLE_ROUND_DOWN:
      return (d - 1) / 2;
    case CENTER_LAST:
      return d - 1;
    default:
      return 0;
  }
}

inline std::vector<std::size_t> sizesOf(const koArray* domain) {
  const std::size_t* sizes = koGetDimensionSizes(domain);
  return std::vector<std::size_t>(sizes, sizes + koGetDimensionCount(domain));
}

inline DomainOutcome fromDomain(const koArray* domain, int centerMode) {
  if (koIsSparseStorage(domain)) return raised<nb::domainMustBeNonsparse>();
  if (!visitReadElementType(koGetElementClass(domain), [](auto) {})) {
    return raised<nb::unsupportedDataType>();
  }
  const std::vector<std::size_t> sizes = sizesOf(domain);
  std::vector<Offsets> neighbors;
  for (std::size_t i = 0; i < koGetNumberOfElements(domain); ++i) {
    if (!marksNeighbor(domain, i)) continue;
    const std::vector<std::size_t> subscripts = subscriptsOf(i, sizes);
    Offsets neighbor;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      neighbor.push_back(static_cast<std::int64_t>(subscripts[k]) -
                         centreSubscript(centerMode, sizes[k]));
    }
    neighbors.push_back(neighbor);
  }
  return neighborhood(sizes.size(), neighbors);
}

// Any value other than the five connectivities names the centre alone in
// three dimensions.
inline DomainOutcome connectivity(std::int32_t value) {
  switch (value) {
    case 4:
      return neighborhood(2, blockNeighbors(2, 1));
    case 8:
      return neighborhood(2, blockNeighbors(2, 2));
    case 6:
      return neighborhood(3, blockNeighbors(3, 1));
    case 18:
      return neighborhood(3, blockNeighbors(3, 2));
    case 26:
      return neighborhood(3, blockNeighbors(3, 3));
    default:
      return neighborhood(3, blockNeighbors(3, 0));
  }
}

// Truncation toward zero; NaN and values beyond 32 bits give the smallest
// 32-bit integer.
inline std::int32_t truncated(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

// A one-element domain whose value truncates to neither 0 nor 1 names a
// connectivity; anything else is read as a domain.
inline DomainOutcome fromDomainOrScalar(const koArray* domain, int centerMode) {
  if (koIsSparseStorage(domain)) return raised<nb::domainMustBeNonsparse>();
  if (koGetNumberOfElements(domain) == 1) {
    const std::int32_t value = truncated(koGetScalar(domain));
    if (value != 0 && value != 1) return connectivity(value);
  }
  return fromDomain(domain, centerMode);
}

// checkDomain's checks in order: class and imaginary part, sparseness, then
// the values. A passing domain gives the outcome of an empty neighborhood.
inline DomainOutcome validation(const koArray* domain) {
  if (koGetElementClass(domain) != ko::DoubleClass || koHasImaginaryPart(domain)) {
    return raised<nb::domainMustBeRealDoubleArray>();
  }
  if (koIsSparseStorage(domain)) return raised<nb::domainMustBeNonsparse>();
  const void* elements = koGetRealElements(domain);
  const std::size_t count = koGetNumberOfElements(domain);
  if (count == 1) {
    const double value = elementAt<double>(elements, 0);
    for (double allowed : {0.0, 1.0, 4.0, 6.0, 8.0, 18.0, 26.0}) {
      if (value == allowed) return DomainOutcome();
    }
    return raised<nb::invalidScalarDomain>();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double value = elementAt<double>(elements, i);
    if (value != 0.0 && value != 1.0) return raised<nb::invalidDomain>();
  }
  return DomainOutcome();
}

}  // namespace domain_model

// How a call that gives a neighborhood left: its result, or the library's
// identifier it raised. Anything else passes through.
template <class Call>
DomainOutcome outcomeOf(Call call) {
  DomainOutcome outcome;
  try {
    const Neighborhood nhood = call();
    outcome.numDims = nhood.getNumDims();
    outcome.numNeighbors = nhood.getNumNeighbors();
    outcome.neighbors = nhood.getNeighbors();
  } catch (const ko::MsgIdException& error) {
    outcome.identifier = error.identifier();
  }
  return outcome;
}

inline DomainOutcome outcomeOfCheckDomain(const koArray* domain) {
  return outcomeOf([domain] {
    NeighborhoodUtilityMethods::checkDomain(domain);
    return Neighborhood();
  });
}

inline DomainOutcome outcomeOfFromDomain(const koArray* domain, int centerMode) {
  return outcomeOf(
      [=] { return Neighborhood::createNeighborhoodFromDomainArray(domain, centerMode); });
}

inline DomainOutcome outcomeOfFromDomainOrScalar(const koArray* domain, int centerMode) {
  return outcomeOf(
      [=] { return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(domain, centerMode); });
}

#endif
