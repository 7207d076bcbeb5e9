#ifndef ZVNEIGHBORHOOD_TESTS_OPS_SEPARABLEMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_SEPARABLEMODEL_H

// The separable filters as scipy computes them, one output pixel at a
// time: each term read through the boundary mode's stepped reflections
// (BruteForceModel.h), scipy's grouping of the terms in scipy's order, the
// running mean's sum along the line. Bit for bit what the library's pass
// gives, whatever the pixels.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BruteForceModel.h"
#include "zvneighborhood/ops/SeparableFilters.h"

namespace zvneighborhood::ops::model {

// term(line start, k) for the pixels of one pass: in[...] of the pixel at
// distance k - before from pixel at along the line, cval or 0 outside.
struct LineReader {
  const std::vector<double>& in;
  std::size_t step;
  std::int64_t length;
  BoundaryMode mode;
  double cval;
  double at(std::size_t lineStart, std::int64_t c) const {
    const std::int64_t source = coordinateFor(mode, c, length);
    if (source >= 0) return in[lineStart + static_cast<std::size_t>(source) * step];
    return mode == BoundaryMode::constant ? cval : 0.0;
  }
};

template <class Each>
void forEachLinePixel(const std::vector<std::size_t>& sizes, std::size_t dimension, Each&& each) {
  std::size_t step = 1;
  for (std::size_t k = 0; k < dimension; ++k) step *= sizes[k];
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  for (std::size_t p = 0; p < total; ++p) {
    const auto at = static_cast<std::int64_t>(p / step % sizes[dimension]);
    each(p, p - static_cast<std::size_t>(at) * step, at, step);
  }
}

inline std::vector<double> correlationPass(const std::vector<double>& in,
                                           const std::vector<std::size_t>& sizes,
                                           const LineWeights& pass, double cval) {
  const std::vector<double>& w = pass.weights;
  const auto n = static_cast<std::int64_t>(w.size());
  const std::int64_t h = n / 2;
  bool symmetric = n % 2 == 1;
  bool antisymmetric = n % 2 == 1;
  for (std::int64_t j = 1; j <= h; ++j) {
    symmetric = symmetric && !(std::fabs(w[h + j] - w[h - j]) > DBL_EPSILON);
    antisymmetric = antisymmetric && !(std::fabs(w[h + j] + w[h - j]) > DBL_EPSILON);
  }
  std::vector<double> out(in.size());
  forEachLinePixel(sizes, pass.dimension, [&](std::size_t p, std::size_t line, std::int64_t at,
                                              std::size_t step) {
    const LineReader read{in, step, static_cast<std::int64_t>(sizes[pass.dimension]), pass.mode,
                          cval};
    const std::int64_t centre = at - pass.origin;  // term k reads centre + k - h
    double sum;
    if (symmetric || antisymmetric) {
      sum = read.at(line, centre) * w[h];
      for (std::int64_t j = h; j >= 1; --j) {
        const double low = read.at(line, centre - j);
        const double high = read.at(line, centre + j);
        sum += (symmetric ? low + high : low - high) * w[h - j];
      }
    } else {
      sum = read.at(line, centre + n - 1 - h) * w[n - 1];
      for (std::int64_t k = 0; k + 1 < n; ++k) sum += read.at(line, centre + k - h) * w[k];
    }
    out[p] = sum;
  });
  return out;
}

inline std::vector<double> meanPass(const std::vector<double>& in,
                                    const std::vector<std::size_t>& sizes, const LineBox& pass,
                                    double cval) {
  const auto n = static_cast<std::int64_t>(pass.size);
  const std::int64_t first = -(n / 2) - pass.origin;
  std::vector<double> out(in.size());
  forEachLinePixel(sizes, pass.dimension, [&](std::size_t p, std::size_t line, std::int64_t at,
                                              std::size_t step) {
    const LineReader read{in, step, static_cast<std::int64_t>(sizes[pass.dimension]), pass.mode,
                          cval};
    // The running sum as it stands at pixel at of its line.
    double sum = 0;
    for (std::int64_t k = 0; k < n; ++k) sum += read.at(line, first + k);
    for (std::int64_t x = 1; x <= at; ++x)
      sum += read.at(line, x - 1 + first + n) - read.at(line, x - 1 + first);
    out[p] = sum / static_cast<double>(n);
  });
  return out;
}

}  // namespace zvneighborhood::ops::model

#endif
