#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_MEANLINE_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_MEANLINE_H

#include <cstddef>

#include "src/ops/engine/LineFilter.h"
#include "src/ops/local/separable/InterleavedMeans.h"

namespace zvneighborhood::ops {

// The line kernel of a box mean of size pixels, scipy's running mean to the
// bit: the first window's sum, then each step adds entering - leaving, and
// every output is the running sum divided by size. Three operations a pixel
// whatever the size. On lines interleaved by the framework (pixel x of line
// b at x * lines + b) each line keeps its own sum, sixteen of them in vector
// lanes.
class MeanLine {
 public:
  MeanLine(std::size_t size, std::size_t before) : size_(size), before_(before) {}

  void operator()(const double* in, double* out, std::size_t length, std::size_t lines = 1) const {
    if (lines == kInterleavedLines)
      interleavedMeans(in - before_ * lines, out, length, size_);
    else
      run(in, out, length, lines);
  }

 private:
  void run(const double* in, double* out, std::size_t length, std::size_t lines) const {
    const double* const start = in - before_ * lines;
    double sums[kInterleavedLines] = {};
    for (std::size_t k = 0; k < size_; ++k)
      for (std::size_t b = 0; b < lines; ++b) sums[b] += start[k * lines + b];
    for (std::size_t b = 0; b < lines; ++b) out[b] = sums[b];
    const double* const entering = start + size_ * lines;
    for (std::size_t x = 1; x < length; ++x) {
      const std::size_t at = (x - 1) * lines;
      for (std::size_t b = 0; b < lines; ++b) {
        sums[b] += entering[at + b] - start[at + b];
        out[at + lines + b] = sums[b];
      }
    }
    // The divisions apart from the sums' chain, where they vectorize.
    const double size = static_cast<double>(size_);
    for (std::size_t i = 0; i < length * lines; ++i) out[i] /= size;
  }

  std::size_t size_;
  std::size_t before_;
};

}  // namespace zvneighborhood::ops

#endif
