#ifndef ZVNEIGHBORHOOD_SRC_OPS_ELEMENTDISPATCH_H
#define ZVNEIGHBORHOOD_SRC_OPS_ELEMENTDISPATCH_H

#include <cstdint>
#include <utility>

#include "zvneighborhood/ops/ElementType.h"

namespace zvneighborhood::ops {

// Calls visit(T()) with the C++ type that stores elements of type, so that
// a typed template runs once per call and never per pixel.
template <class Visit>
decltype(auto) dispatchElementType(ElementType type, Visit&& visit) {
  switch (type) {
    case ElementType::boolean: return visit(bool());
    case ElementType::int8: return visit(std::int8_t());
    case ElementType::uint8: return visit(std::uint8_t());
    case ElementType::int16: return visit(std::int16_t());
    case ElementType::uint16: return visit(std::uint16_t());
    case ElementType::int32: return visit(std::int32_t());
    case ElementType::uint32: return visit(std::uint32_t());
    case ElementType::int64: return visit(std::int64_t());
    case ElementType::uint64: return visit(std::uint64_t());
    case ElementType::float32: return visit(float());
    case ElementType::float64: break;
  }
  return visit(double());
}

}  // namespace zvneighborhood::ops

#endif
