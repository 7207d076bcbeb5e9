#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H

#include <cstddef>
#include <vector>

#include "src/ops/engine/RowBuffer.h"
#include "src/ops/local/ExtremeOrder.h"
#include "src/ops/local/RowKernels.h"

namespace zvneighborhood::ops {

// The line kernel of a minimum or maximum over a window of size pixels:
// out[x] = the extreme of in[x - before] to in[x - before + size - 1], for
// the line framework's extended lines. Windows up to kDirectWindow take the
// vector kernel over their terms; longer ones take van Herk and
// Gil-Werman's three comparisons per pixel whatever the size: the extended
// line is cut into blocks of size pixels, each holding its running extremes
// from its start (ahead) and from its end (behind), and a window, which
// spans at most two blocks, is the extreme of its start's "behind" and its
// end's "ahead". Exact, since the extreme does not depend on the order of
// the terms.
template <class T, bool kMaximum>
class RunningExtreme {
 public:
  static constexpr std::size_t kDirectWindow = 8;

  RunningExtreme(std::size_t size, std::size_t before, std::size_t maxLength)
      : size_(size),
        before_(before),
        terms_(size <= kDirectWindow ? size : 2),
        shifts_(terms_.size()),
        ahead_(size > kDirectWindow ? maxLength + size : 0),
        behind_(size > kDirectWindow ? maxLength + size : 0) {
    if (size <= kDirectWindow) {
      for (std::size_t k = 0; k < size; ++k)
        shifts_[k] = static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(before);
    } else {
      shifts_[1] = static_cast<std::ptrdiff_t>(size - 1);
    }
  }

  void operator()(const T* in, T* out, std::size_t length) {
    constexpr Extreme kExtreme = kMaximum ? Extreme::maximum : Extreme::minimum;
    if (size_ <= kDirectWindow) {
      for (const T*& term : terms_) term = in;
      extremeOfRows<T>(kExtreme, terms_.data(), shifts_.data(), nullptr, size_, out, 0, length);
      return;
    }
    const T* const start = in - before_;
    const std::size_t extended = length + size_ - 1;
    T* const ahead = ahead_.data();
    T* const behind = behind_.data();
    for (std::size_t block = 0; block < extended; block += size_) {
      const std::size_t blockEnd = block + size_ < extended ? block + size_ : extended;
      ahead[block] = start[block];
      for (std::size_t x = block + 1; x < blockEnd; ++x) ahead[x] = better(ahead[x - 1], start[x]);
      behind[blockEnd - 1] = start[blockEnd - 1];
      for (std::size_t x = blockEnd - 1; x > block; --x) behind[x - 1] = better(behind[x], start[x - 1]);
    }
    terms_[0] = behind;
    terms_[1] = ahead;
    extremeOfRows<T>(kExtreme, terms_.data(), shifts_.data(), nullptr, 2, out, 0, length);
  }

 private:
  static T better(T a, T b) { return replacesExtreme<kMaximum>(b, a) ? b : a; }

  std::size_t size_;
  std::size_t before_;
  std::vector<const T*> terms_;
  std::vector<std::ptrdiff_t> shifts_;
  RowBuffer<T> ahead_;
  RowBuffer<T> behind_;
};

}  // namespace zvneighborhood::ops

#endif
