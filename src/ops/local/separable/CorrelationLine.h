#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_CORRELATIONLINE_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_CORRELATIONLINE_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zvneighborhood::ops {

// The line kernel of a correlation with weights w[0..n-1] and an origin,
// for the line framework's extended lines, with scipy's terms in scipy's
// order (SeparableFilters.h): each output pixel's sum is the same sequence
// of double operations as scipy's, so that results match to the bit. The
// loops run term by term over blocks of pixels, which keeps each pixel's
// order of operations and lets the compiler vectorize across the pixels.
class CorrelationLine {
 public:
  enum class Symmetry { none, symmetric, antisymmetric };

  CorrelationLine(const std::vector<double>& weights, std::ptrdiff_t origin)
      : weights_(weights),
        half_(static_cast<std::ptrdiff_t>(weights.size() / 2)),
        last_(static_cast<std::ptrdiff_t>(weights.size()) - 1 - half_),
        origin_(origin),
        symmetry_(symmetryOf(weights)) {}

  // How far the kernel reads before and after a pixel.
  static std::size_t before(std::size_t size, std::ptrdiff_t origin) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(size / 2) + origin);
  }
  static std::size_t after(std::size_t size, std::ptrdiff_t origin) {
    return size - 1 - before(size, origin);
  }

  void operator()(const double* in, double* out, std::size_t length) const {
    for (std::size_t begin = 0; begin < length; begin += kBlock) {
      const std::size_t count = length - begin < kBlock ? length - begin : kBlock;
      block(in + begin - origin_, out + begin, count);
    }
  }

 private:
  // Pixels per block: its sums stay in the first-level cache between terms.
  static constexpr std::size_t kBlock = 512;

  static Symmetry symmetryOf(const std::vector<double>& w) {
    if (w.size() % 2 == 0) return Symmetry::none;
    const std::size_t half = w.size() / 2;
    bool symmetric = true;
    bool antisymmetric = true;
    for (std::size_t j = 1; j <= half; ++j) {
      symmetric = symmetric && !(std::fabs(w[half + j] - w[half - j]) > DBL_EPSILON);
      antisymmetric = antisymmetric && !(std::fabs(w[half + j] + w[half - j]) > DBL_EPSILON);
    }
    return symmetric ? Symmetry::symmetric
                     : antisymmetric ? Symmetry::antisymmetric : Symmetry::none;
  }

  // centre[x] is pixel x's own input, centre[x + j] its term j.
  void block(const double* __restrict centre, double* __restrict out, std::size_t count) const {
    const double* const w = weights_.data() + half_;
    if (symmetry_ == Symmetry::none) {
      const double wLast = w[last_];
      for (std::size_t x = 0; x < count; ++x) out[x] = centre[x + last_] * wLast;
      for (std::ptrdiff_t j = -half_; j < last_; ++j) {
        const double wj = w[j];
        const double* const term = centre + j;
        for (std::size_t x = 0; x < count; ++x) out[x] += term[x] * wj;
      }
      return;
    }
    const double w0 = w[0];
    for (std::size_t x = 0; x < count; ++x) out[x] = centre[x] * w0;
    for (std::ptrdiff_t j = -half_; j < 0; ++j) {
      const double wj = w[j];
      const double* const low = centre + j;
      const double* const high = centre - j;
      if (symmetry_ == Symmetry::symmetric) {
        for (std::size_t x = 0; x < count; ++x) out[x] += (low[x] + high[x]) * wj;
      } else {
        for (std::size_t x = 0; x < count; ++x) out[x] += (low[x] - high[x]) * wj;
      }
    }
  }

  std::vector<double> weights_;
  std::ptrdiff_t half_;
  std::ptrdiff_t last_;
  std::ptrdiff_t origin_;
  Symmetry symmetry_;
};

}  // namespace zvneighborhood::ops

#endif
