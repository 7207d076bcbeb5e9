#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H

#include <cstddef>

#include "src/ops/engine/RowBuffer.h"

namespace zvneighborhood::ops {

// The line kernel of a minimum or maximum over a window of size pixels:
// out[x] = the extreme of in[x - before] to in[x - before + size - 1], for
// the line framework's extended lines. Windows up to kDirectWindow compare
// directly; longer ones take van Herk and Gil-Werman's three comparisons
// per pixel whatever the size: the extended line is cut into blocks of size
// pixels, each holding its running extremes from its start (ahead) and from
// its end (behind), and a window, which spans at most two blocks, is the
// extreme of its start's "behind" and its end's "ahead". Exact, since the
// extreme does not depend on the order of the terms.
template <class T, bool kMaximum>
class RunningExtreme {
 public:
  static constexpr std::size_t kDirectWindow = 4;

  RunningExtreme(std::size_t size, std::size_t before, std::size_t maxLength)
      : size_(size),
        before_(before),
        ahead_(size > kDirectWindow ? maxLength + size : 0),
        behind_(size > kDirectWindow ? maxLength + size : 0) {}

  void operator()(const T* in, T* out, std::size_t length) {
    const T* const start = in - before_;
    if (size_ <= kDirectWindow) {
      for (std::size_t x = 0; x < length; ++x) {
        T best = start[x];
        for (std::size_t k = 1; k < size_; ++k) best = better(best, start[x + k]);
        out[x] = best;
      }
      return;
    }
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
    for (std::size_t x = 0; x < length; ++x) out[x] = better(behind[x], ahead[x + size_ - 1]);
  }

 private:
  static T better(T a, T b) {
    if constexpr (kMaximum) {
      return b > a ? b : a;
    } else {
      return b < a ? b : a;
    }
  }

  std::size_t size_;
  std::size_t before_;
  RowBuffer<T> ahead_;
  RowBuffer<T> behind_;
};

}  // namespace zvneighborhood::ops

#endif
