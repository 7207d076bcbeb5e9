#ifndef ZVNEIGHBORHOOD_OPS_ELEMENTTYPE_H
#define ZVNEIGHBORHOOD_OPS_ELEMENTTYPE_H

/// \file
/// \ingroup operations
/// The element types of the operations' images.

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The element types an image may hold.
enum class ElementType {
  boolean,  ///< One byte holding 0 or 1.
  int8,     ///< std::int8_t.
  uint8,    ///< std::uint8_t.
  int16,    ///< std::int16_t.
  uint16,   ///< std::uint16_t.
  int32,    ///< std::int32_t.
  uint32,   ///< std::uint32_t.
  int64,    ///< std::int64_t.
  uint64,   ///< std::uint64_t.
  float32,  ///< float (IEEE single precision).
  float64,  ///< double (IEEE double precision).
};

/// \ingroup operations
/// Bytes per element of type.
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t elementSize(ElementType type);
/// \ingroup operations
/// "bool", "int8", ..., "float64": the type's name, for messages.
ZVNEIGHBORHOOD_OPS_EXPORT const char* elementTypeName(ElementType type);

/// \ingroup operations
/// The ElementType of the C++ type T, as `ElementTypeOf<T>::value`; defined
/// for bool, the fixed-width integers, float and double only.
template <class T>
struct ElementTypeOf;
/// \cond
template <> struct ElementTypeOf<bool> { static constexpr ElementType value = ElementType::boolean; };
template <> struct ElementTypeOf<std::int8_t> { static constexpr ElementType value = ElementType::int8; };
template <> struct ElementTypeOf<std::uint8_t> { static constexpr ElementType value = ElementType::uint8; };
template <> struct ElementTypeOf<std::int16_t> { static constexpr ElementType value = ElementType::int16; };
template <> struct ElementTypeOf<std::uint16_t> { static constexpr ElementType value = ElementType::uint16; };
template <> struct ElementTypeOf<std::int32_t> { static constexpr ElementType value = ElementType::int32; };
template <> struct ElementTypeOf<std::uint32_t> { static constexpr ElementType value = ElementType::uint32; };
template <> struct ElementTypeOf<std::int64_t> { static constexpr ElementType value = ElementType::int64; };
template <> struct ElementTypeOf<std::uint64_t> { static constexpr ElementType value = ElementType::uint64; };
template <> struct ElementTypeOf<float> { static constexpr ElementType value = ElementType::float32; };
template <> struct ElementTypeOf<double> { static constexpr ElementType value = ElementType::float64; };
/// \endcond

}  // namespace zvneighborhood::ops

#endif
