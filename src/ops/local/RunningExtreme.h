#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_RUNNINGEXTREME_H

#include <cstddef>

#include "src/ops/engine/LineFilter.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/local/ExtremeOrder.h"
#include "src/ops/local/InterleavedExtremes.h"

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
      : size_(size), before_(before), maxLength_(maxLength) {}

  // On lines interleaved by the framework (pixel x of line b at
  // x * lines + b), each line's extremes are its own.
  void operator()(const T* in, T* out, std::size_t length, std::size_t lines = 1) {
    if (lines == kInterleavedLines)
      run<kInterleavedLines>(in, out, length);  // a block the compiler vectorizes
    else
      run(in, out, length, lines);
  }

 private:
  template <std::size_t kLines = 0>
  void run(const T* in, T* out, std::size_t length, std::size_t lines = kLines) {
    if constexpr (kLines != 0) lines = kLines;
    const T* const start = in - before_ * lines;
    if (size_ <= kDirectWindow) {
      for (std::size_t x = 0; x < length; ++x)
        for (std::size_t b = 0; b < lines; ++b) {
          T best = start[x * lines + b];
          for (std::size_t k = 1; k < size_; ++k) best = better(best, start[(x + k) * lines + b]);
          out[x * lines + b] = best;
        }
      return;
    }
    const std::size_t extended = length + size_ - 1;
    // Blocks for the most lines the kernel has met: one line's, then
    // sixteen's where the framework interleaves them (once per worker).
    if (lines > lines_) {
      lines_ = lines;
      ahead_ = RowBuffer<T>((maxLength_ + size_) * lines);
      behind_ = RowBuffer<T>((maxLength_ + size_) * lines);
    }
    T* const ahead = ahead_.data();
    T* const behind = behind_.data();
    if constexpr (kLines == kInterleavedLines && kExtremesInVectors<T>) {
      interleavedExtremes(kMaximum, start, ahead, behind, out, length, size_);
      return;
    }
    for (std::size_t block = 0; block < extended; block += size_) {
      const std::size_t blockEnd = block + size_ < extended ? block + size_ : extended;
      for (std::size_t b = 0; b < lines; ++b) ahead[block * lines + b] = start[block * lines + b];
      for (std::size_t x = block + 1; x < blockEnd; ++x)
        for (std::size_t b = 0; b < lines; ++b)
          ahead[x * lines + b] = better(ahead[(x - 1) * lines + b], start[x * lines + b]);
      const std::size_t last = (blockEnd - 1) * lines;
      for (std::size_t b = 0; b < lines; ++b) behind[last + b] = start[last + b];
      for (std::size_t x = blockEnd - 1; x > block; --x)
        for (std::size_t b = 0; b < lines; ++b)
          behind[(x - 1) * lines + b] = better(behind[x * lines + b], start[(x - 1) * lines + b]);
    }
    const T* const windowEnd = ahead + (size_ - 1) * lines;
    for (std::size_t i = 0; i < length * lines; ++i) out[i] = better(behind[i], windowEnd[i]);
  }

  static T better(T a, T b) { return replacesExtreme<kMaximum>(b, a) ? b : a; }

  std::size_t size_;
  std::size_t before_;
  std::size_t maxLength_;
  std::size_t lines_ = 0;
  RowBuffer<T> ahead_;
  RowBuffer<T> behind_;
};

}  // namespace zvneighborhood::ops

#endif
