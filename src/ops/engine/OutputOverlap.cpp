/*
 * Copies one view into another, choosing the element type once, before the element loop.
 */
#include "src/ops/engine/OutputOverlap.h"

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"

namespace zvneighborhood::ops {

void copyElements(const ConstImageView& from, const ImageView& to) {
  dispatchElementType(to.type(), [&](auto tag) {
    using T = decltype(tag);
    // from also fills the second input slot, whose value the lambda ignores.
    forEachElementOf<T, T, T>(from, from, to, [](const T& value, const T&, T& out) { out = value; });
  });
}

}  // namespace zvneighborhood::ops
