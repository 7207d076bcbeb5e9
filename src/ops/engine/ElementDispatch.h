#ifndef ZVNEIGHBORHOOD_SRC_OPS_ELEMENTDISPATCH_H
#define ZVNEIGHBORHOOD_SRC_OPS_ELEMENTDISPATCH_H

#include <cstdint>
#include <utility>

#include "zvneighborhood/ops/ElementType.h"

// The one list of the element types the operations instantiate: X(name,
// C++ type, text for messages) per ElementType, bool first. The dispatch
// below, the type names and the vector kernels' typed entry points
// (RowKernels.h, NetworkKernels.h) are made from it, so that a type is added
// here once.
#define ZVNEIGHBORHOOD_OPS_ELEMENT_TYPES(X) \
  X(boolean, bool, "bool")                  \
  ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(X)
// The same without bool: the vector kernels' own types (bool elements are
// bytes 0/1, which the kernels treat as uint8).
#define ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(X) \
  X(int8, std::int8_t, "int8")              \
  X(uint8, std::uint8_t, "uint8")           \
  X(int16, std::int16_t, "int16")           \
  X(uint16, std::uint16_t, "uint16")        \
  X(int32, std::int32_t, "int32")           \
  X(uint32, std::uint32_t, "uint32")        \
  X(int64, std::int64_t, "int64")           \
  X(uint64, std::uint64_t, "uint64")        \
  X(float32, float, "float32")              \
  X(float64, double, "float64")

namespace zvneighborhood::ops {

// Calls visit(T()) with the C++ type that stores elements of type, so that
// a typed template runs once per call and never per pixel.
template <class Visit>
decltype(auto) dispatchElementType(ElementType type, Visit&& visit) {
  switch (type) {
#define ZVNEIGHBORHOOD_OPS_VISIT(name, T, text) \
  case ElementType::name:                 \
    return visit(T());
    ZVNEIGHBORHOOD_OPS_ELEMENT_TYPES(ZVNEIGHBORHOOD_OPS_VISIT)
#undef ZVNEIGHBORHOOD_OPS_VISIT
  }
  return visit(double());
}

}  // namespace zvneighborhood::ops

#endif
