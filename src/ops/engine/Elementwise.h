#ifndef ZVNEIGHBORHOOD_SRC_OPS_ELEMENTWISE_H
#define ZVNEIGHBORHOOD_SRC_OPS_ELEMENTWISE_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Elements of a contiguous row visited a block at a time through local
// copies: the blocks cannot alias, and their count is fixed, so that the
// compiler vectorizes the visits even at -O2.
template <class A, class B, class Out, class Visit>
void visitContiguousRow(const A* a, const B* b, Out* out, std::size_t length, Visit& visit) {
  constexpr std::size_t kBlock = 64;
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    A aBlock[kBlock];
    B bBlock[kBlock];
    Out outBlock[kBlock];
    std::copy_n(a + x, kBlock, aBlock);
    std::copy_n(b + x, kBlock, bBlock);
    for (std::size_t k = 0; k < kBlock; ++k) visit(aBlock[k], bBlock[k], outBlock[k]);
    std::copy_n(outBlock, kBlock, out + x);
  }
  for (; x < length; ++x) visit(a[x], b[x], out[x]);
}

// visit(a, b, out), which sets out, with typed references to the elements at
// the same subscripts of three images of equal sizes, in column-major order.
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
  const bool rowsAreContiguous =
      a.strides()[0] == 1 && b.strides()[0] == 1 && out.strides()[0] == 1;
  for (;;) {
    std::ptrdiff_t aAt = 0, bAt = 0, outAt = 0;
    for (std::size_t k = 1; k < numDims; ++k) {
      const auto s = static_cast<std::ptrdiff_t>(subscripts[k]);
      aAt += s * a.strides()[k];
      bAt += s * b.strides()[k];
      outAt += s * out.strides()[k];
    }
    if (rowsAreContiguous) {
      visitContiguousRow(aBase + aAt, bBase + bAt, outBase + outAt, sizes[0], visit);
    } else {
      for (std::size_t x = 0; x < sizes[0]; ++x) {
        const auto s = static_cast<std::ptrdiff_t>(x);
        visit(aBase[aAt + s * a.strides()[0]], bBase[bAt + s * b.strides()[0]],
              outBase[outAt + s * out.strides()[0]]);
      }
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
