/*
 * Gives an element type's byte size and message name, both generated from the shared type list.
 */
#include "zvneighborhood/ops/ElementType.h"

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {

std::size_t elementSize(ElementType type) {
  return dispatchElementType(type, [](auto tag) { return sizeof(tag); });
}

const char* elementTypeName(ElementType type) {
  switch (type) {
#define ZVNEIGHBORHOOD_OPS_NAME(name, T, text) \
  case ElementType::name:                      \
    return text;
    ZVNEIGHBORHOOD_OPS_ELEMENT_TYPES(ZVNEIGHBORHOOD_OPS_NAME)
#undef ZVNEIGHBORHOOD_OPS_NAME
  }
  // Reached only by a value that is no listed enumerator.
  return "unknown";
}

}  // namespace zvneighborhood::ops
