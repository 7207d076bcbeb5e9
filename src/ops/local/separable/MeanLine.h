#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_MEANLINE_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_MEANLINE_H

#include <cstddef>

namespace zvneighborhood::ops {

// The line kernel of a box mean of size pixels, scipy's running mean to the
// bit: the first window's sum, then each step adds entering - leaving, and
// every output is the running sum divided by size. Three operations a pixel
// whatever the size.
class MeanLine {
 public:
  MeanLine(std::size_t size, std::size_t before) : size_(size), before_(before) {}

  void operator()(const double* in, double* out, std::size_t length) const {
    const double* const start = in - before_;
    const double size = static_cast<double>(size_);
    double sum = 0.0;
    for (std::size_t k = 0; k < size_; ++k) sum += start[k];
    out[0] = sum / size;
    const double* const entering = start + size_;
    for (std::size_t x = 1; x < length; ++x) {
      sum += entering[x - 1] - start[x - 1];
      out[x] = sum / size;
    }
  }

 private:
  std::size_t size_;
  std::size_t before_;
};

}  // namespace zvneighborhood::ops

#endif
