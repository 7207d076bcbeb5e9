#ifndef ZVNEIGHBORHOOD_SRC_OPS_ELEMENTWISE_H
#define ZVNEIGHBORHOOD_SRC_OPS_ELEMENTWISE_H

#include <cstddef>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// visit(a, b, out) with typed references to the elements at the same
// subscripts of three images of equal sizes, in column-major order.
template <class A, class B, class Out, class Visit>
void forEachElementOf(const ConstImageView& a, const ConstImageView& b, const ImageView& out,
                      Visit&& visit) {
  const std::vector<std::size_t>& sizes = out.sizes();
  const std::size_t numDims = sizes.size();
  if (out.numPixels() == 0) return;
  std::vector<std::size_t> subscripts(numDims, 0);
  const A* const aBase = static_cast<const A*>(a.data());
  const B* const bBase = static_cast<const B*>(b.data());
  Out* const outBase = static_cast<Out*>(out.data());
  for (;;) {
    std::ptrdiff_t aAt = 0, bAt = 0, outAt = 0;
    for (std::size_t k = 1; k < numDims; ++k) {
      const auto s = static_cast<std::ptrdiff_t>(subscripts[k]);
      aAt += s * a.strides()[k];
      bAt += s * b.strides()[k];
      outAt += s * out.strides()[k];
    }
    for (std::size_t x = 0; x < sizes[0]; ++x) {
      const auto s = static_cast<std::ptrdiff_t>(x);
      visit(aBase[aAt + s * a.strides()[0]], bBase[bAt + s * b.strides()[0]],
            outBase[outAt + s * out.strides()[0]]);
    }
    std::size_t k = 1;
    for (; k < numDims; ++k) {
      if (++subscripts[k] < sizes[k]) break;
      subscripts[k] = 0;
    }
    if (k == numDims) return;
  }
}

// Copies source into target, of equal sizes and one element type.
inline void copyElements(const ConstImageView& source, const ImageView& target) {
  dispatchElementType(target.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, T>(source, source, target, [](const T& v, const T&, T& out) { out = v; });
  });
}

}  // namespace zvneighborhood::ops

#endif
