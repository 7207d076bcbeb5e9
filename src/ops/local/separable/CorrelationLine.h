#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_CORRELATIONLINE_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_CORRELATIONLINE_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "src/ops/local/separable/TermKernels.h"

namespace zvneighborhood::ops {

// The line kernel of a correlation with weights w[0..n-1] and an origin,
// for the line framework's extended lines, with scipy's terms in scipy's
// order (SeparableFilters.h): each output pixel's sum is the same sequence
// of double operations as scipy's, so that results match to the bit. The
// vector loops run term by term over blocks of elements, which keeps each
// pixel's order of operations. On lines interleaved by the framework
// (pixel x of line b at x * lines + b) a term steps lines elements.
class CorrelationLine {
 public:
  CorrelationLine(const std::vector<double>& weights, std::ptrdiff_t origin)
      : weights_(weights),
        half_(static_cast<std::ptrdiff_t>(weights.size() / 2)),
        last_(static_cast<std::ptrdiff_t>(weights.size()) - 1 - half_),
        origin_(origin),
        grouping_(groupingOf(weights)) {}

  // How far a window of size pixels with origin reads before and after a pixel.
  static std::size_t before(std::size_t size, std::ptrdiff_t origin) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(size / 2) + origin);
  }
  static std::size_t after(std::size_t size, std::ptrdiff_t origin) {
    return size - 1 - before(size, origin);
  }

  void operator()(const double* in, double* out, std::size_t length, std::size_t lines = 1) const {
    const auto step = static_cast<std::ptrdiff_t>(lines);
    const double* const centre = in - origin_ * step;
    const std::size_t count = length * lines;
    for (std::size_t begin = 0; begin < count; begin += kBlock)
      correlationTerms(grouping_, weights_.data() + half_, half_, last_, step, centre + begin,
                       out + begin, count - begin < kBlock ? count - begin : kBlock);
  }

 private:
  // Elements per block: its sums stay in the first-level cache between terms.
  static constexpr std::size_t kBlock = 1024;

  static TermGrouping groupingOf(const std::vector<double>& w) {
    if (w.size() % 2 == 0) return TermGrouping::plain;
    const std::size_t half = w.size() / 2;
    bool symmetric = true;
    bool antisymmetric = true;
    for (std::size_t j = 1; j <= half; ++j) {
      symmetric = symmetric && !(std::fabs(w[half + j] - w[half - j]) > DBL_EPSILON);
      antisymmetric = antisymmetric && !(std::fabs(w[half + j] + w[half - j]) > DBL_EPSILON);
    }
    return symmetric       ? TermGrouping::symmetric
           : antisymmetric ? TermGrouping::antisymmetric
                           : TermGrouping::plain;
  }

  std::vector<double> weights_;
  std::ptrdiff_t half_;
  std::ptrdiff_t last_;
  std::ptrdiff_t origin_;
  TermGrouping grouping_;
};

}  // namespace zvneighborhood::ops

#endif
