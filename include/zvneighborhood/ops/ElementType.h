#ifndef ZVNEIGHBORHOOD_OPS_ELEMENTTYPE_H
#define ZVNEIGHBORHOOD_OPS_ELEMENTTYPE_H

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

// The element types an image may hold. boolean is one byte holding 0 or 1.
enum class ElementType {
  boolean,
  int8,
  uint8,
  int16,
  uint16,
  int32,
  uint32,
  int64,
  uint64,
  float32,
  float64,
};

ZVNEIGHBORHOOD_OPS_EXPORT std::size_t elementSize(ElementType type);
// "bool", "int8", ..., "float64": for messages.
ZVNEIGHBORHOOD_OPS_EXPORT const char* elementTypeName(ElementType type);

template <class T>
struct ElementTypeOf;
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

}  // namespace zvneighborhood::ops

#endif
