#ifndef ZVNEIGHBORHOOD_TESTS_DOMAINELEMENTS_H
#define ZVNEIGHBORHOOD_TESTS_DOMAINELEMENTS_H

// Owned stand-alone host arrays, typed access to their elements whatever the
// class id, and the values worth writing into a domain. Shared by the domain
// tests and the domain fuzzer, so it uses no test framework.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "zvneighborhood/koHost.h"
#include "zvneighborhood/koStandaloneHost.h"

struct ArrayDeleter {
  void operator()(koArray* array) const { koDestroyArray(array); }
};
using ArrayPtr = std::unique_ptr<koArray, ArrayDeleter>;

template <class T>
struct ElementType {
  using type = T;
};

// Calls visit with ElementType<T>, T the type the library reads for
// elementClass (logical as one byte), and returns true; returns false for the
// classes the library does not read.
template <class Visit>
bool visitReadElementType(int elementClass, Visit visit) {
  switch (elementClass) {
    case ko::LogicalClass:
    case ko::UInt8Class:
      visit(ElementType<std::uint8_t>{});
      return true;
    case ko::DoubleClass:
      visit(ElementType<double>{});
      return true;
    case ko::SingleClass:
      visit(ElementType<float>{});
      return true;
    case ko::Int8Class:
      visit(ElementType<std::int8_t>{});
      return true;
    case ko::Int16Class:
      visit(ElementType<std::int16_t>{});
      return true;
    case ko::UInt16Class:
      visit(ElementType<std::uint16_t>{});
      return true;
    case ko::Int32Class:
      visit(ElementType<std::int32_t>{});
      return true;
    case ko::UInt32Class:
      visit(ElementType<std::uint32_t>{});
      return true;
    default:
      return false;
  }
}

// As visitReadElementType, with the stand-alone host's 8-byte storage (read
// as double) for every other class.
template <class Visit>
void visitStoredElementType(int elementClass, Visit visit) {
  if (!visitReadElementType(elementClass, visit)) visit(ElementType<double>{});
}

inline std::size_t storedElementWidth(int elementClass) {
  std::size_t width = 0;
  visitStoredElementType(elementClass, [&width](auto type) {
    width = sizeof(typename decltype(type)::type);
  });
  return width;
}

template <class T>
T elementAt(const void* elements, std::size_t i) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(elements) + i * sizeof(T), sizeof(T));
  return value;
}

// Values that domains hold, typical and hostile: zeros and ones most often,
// then -0.0, NaN, fractions, the connectivities and extremes.
inline constexpr double kTypicalDomainValues[] = {
    0,  1,  0,  1,   -0.0, NAN,  0.5,      -0.5,      4,   6,    8,  18,
    26, 2,  -1, 1e10, -4.9, 4.9, INFINITY, -INFINITY, 255, -2.5, 7,  1e300};
inline constexpr std::size_t kNumTypicalDomainValues =
    sizeof kTypicalDomainValues / sizeof kTypicalDomainValues[0];

// value as T: truncated where it is representable, the nearest extreme where
// it lies beyond, and 1 for NaN in an integer type.
template <class T>
T representable(double value) {
  using Limits = std::numeric_limits<T>;
  if (std::isnan(value)) return std::is_floating_point_v<T> ? Limits::quiet_NaN() : T{1};
  if (std::isinf(value) && std::is_floating_point_v<T>) return static_cast<T>(value);
  if (value <= double(Limits::lowest())) return Limits::lowest();
  if (value >= double(Limits::max())) return Limits::max();
  return static_cast<T>(value);
}

// Writes typical value number pick (taken modulo their count) as element i of
// the array's class into elements: its real part unless another is given.
inline void writeTypicalElement(koArray* array, std::size_t i, std::size_t pick,
                                void* elements = nullptr) {
  if (elements == nullptr) elements = koGetRealElements(array);
  const double value = kTypicalDomainValues[pick % kNumTypicalDomainValues];
  visitStoredElementType(koGetElementClass(array), [&](auto type) {
    using T = typename decltype(type)::type;
    const T typed = representable<T>(value);
    std::memcpy(static_cast<unsigned char*>(elements) + i * sizeof(T), &typed, sizeof(T));
  });
}

#endif
