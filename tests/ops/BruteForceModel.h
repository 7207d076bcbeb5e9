/*
 * Evaluates erosion, dilation, correlation and convolution directly from a footprint. termsOf
 * lists the offsets and values in visiting order, forEveryPixel walks the image with its
 * subscripts, and sourceIndex sends each term through coordinateFor to a linear index or -1.
 * extreme and weightedSum fold the values read this way and round the outcome with castFromDouble,
 * which is the library's own conversion and so is not checked independently here. Nothing is kept
 * between calls.
 */
#ifndef ZVNEIGHBORHOOD_TESTS_OPS_BRUTEFORCEMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_BRUTEFORCEMODEL_H

// The operations as their definitions read, one pixel and one neighbor at a
// time, over contiguous column-major images: the reference the library's
// row engine and vector kernels are compared with. Boundary coordinates are
// found by stepping through reflections one at a time, not by the library's
// modular arithmetic.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/engine/CastFromDouble.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops::model {

// Returns -1 when nothing inside the image is read. The stepping loops need n of at least 1, which
// holds because forEveryPixel visits no pixel of an image with an empty dimension.
inline std::int64_t coordinateFor(BoundaryMode mode, std::int64_t c, std::int64_t n) {
  if (c >= 0 && c < n) return c;
  switch (mode) {
    case BoundaryMode::skip:
    case BoundaryMode::constant:
      return -1;
    case BoundaryMode::nearest:
      return c < 0 ? 0 : n - 1;
    case BoundaryMode::wrap:
      while (c < 0) c += n;
      while (c >= n) c -= n;
      return c;
    // The edge pixel is repeated, so -1 reads 0. With n = 3, c = -8 steps to 7, then -2, then 1.
    case BoundaryMode::reflect:
      while (c < 0 || c >= n) c = c < 0 ? -c - 1 : 2 * n - 1 - c;
      return c;
    // The edge pixel is not repeated, so -1 reads 1. With n = 4, c = -9 steps to 9, then -3, then
    // 3.
    case BoundaryMode::mirror:
      // With one pixel the step below would turn 1 into -1 and back without end.
      if (n == 1) return 0;
      while (c < 0 || c >= n) c = c < 0 ? -c : 2 * n - 2 - c;
      return c;
  }
  return -1;
}

// The neighbors as an operation visits them: footprint order, or reversed
// and negated for dilation and convolution.
struct Term {
  Neighborhood::Offsets offsets;
  double value;
};

inline std::vector<Term> termsOf(const Footprint& footprint, bool reflect) {
  std::vector<Term> terms;
  const std::size_t count = footprint.numNeighbors();
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t j = reflect ? count - 1 - n : n;
    // A footprint without values weighs each neighbor 1.0, which makes weightedSum a plain sum;
    // extreme checks hasValues itself and ignores the 1.0.
    Term term{footprint.offsets()[j], footprint.hasValues() ? footprint.values()[j] : 1.0};
    if (reflect)
      for (std::int64_t& offset : term.offsets) offset = -offset;
    terms.push_back(term);
  }
  return terms;
}

// Calls visit(pixel, subscripts) for every pixel of sizes.
template <class Visit>
void forEveryPixel(const std::vector<std::size_t>& sizes, Visit&& visit) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  std::vector<std::int64_t> subscripts(sizes.size(), 0);
  for (std::size_t pixel = 0; pixel < total; ++pixel) {
    visit(pixel, subscripts);
    // Counts up like an odometer with dimension 0 fastest, which keeps the subscripts in step with
    // the column-major pixel number: for sizes 3 by 2, (2, 0) is followed by (0, 1).
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      if (++subscripts[k] < static_cast<std::int64_t>(sizes[k])) break;
      subscripts[k] = 0;
    }
  }
}

// The linear index term reads at pixel subscripts, or -1 for none.
inline std::int64_t sourceIndex(const std::vector<std::size_t>& sizes,
                                const std::vector<std::int64_t>& subscripts, const Term& term,
                                BoundaryMode mode) {
  std::int64_t index = 0;
  std::int64_t stride = 1;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const auto n = static_cast<std::int64_t>(sizes[k]);
    const std::int64_t c = coordinateFor(mode, subscripts[k] + term.offsets[k], n);
    // One dimension without a coordinate is enough for the term to read nothing.
    if (c < 0) return -1;
    index += c * stride;
    stride *= n;
  }
  return index;
}

// Whether a and b hold the same value, any NaN matching any NaN.
template <class T>
bool sameValue(T a, T b) {
  if constexpr (std::is_floating_point_v<T>)
    return a == b || (std::isnan(a) && std::isnan(b));
  else
    return a == b;
}

template <class T>
T wrappingAdd(T a, T b) {
  // Signed overflow is undefined, so the sum is taken in the unsigned type: 127 + 1 as int8
  // becomes -128. bool has no unsigned counterpart and takes the other branch, where true + true
  // is true.
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return static_cast<T>(a + b);
  }
}

template <class T>
T neutral(bool maximum) {
  if constexpr (std::is_floating_point_v<T>)
    return maximum ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  else
    return maximum ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

// Erosion (maximum false) or dilation (maximum true, reflected footprint).
template <class T>
std::vector<T> extreme(const std::vector<T>& input, const std::vector<std::size_t>& sizes,
                       const Footprint& footprint, bool maximum, BoundaryMode mode, double cval) {
  const std::vector<Term> terms = termsOf(footprint, maximum);
  const T constant = castFromDouble<T>(cval);
  const double sign = maximum ? 1.0 : -1.0;
  std::vector<T> output(input.size());
  forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    bool any = false;
    T flatBest = neutral<T>(maximum);
    double best = 0.0;
    for (const Term& term : terms) {
      const std::int64_t index = sourceIndex(sizes, subscripts, term, mode);
      // Only constant mode replaces a missing pixel by cval; in skip mode the term drops out.
      if (index < 0 && mode != BoundaryMode::constant) continue;
      const T value = index < 0 ? constant : input[static_cast<std::size_t>(index)];
      if (!footprint.hasValues()) {
        // The first value is taken without a comparison, so a NaN there stays, while a later NaN
        // loses each comparison.
        if (!any || (maximum ? value > flatBest : value < flatBest)) flatBest = value;
      } else if (!any) {
        // The first term is added in double, but later ones wrap in T. For uint8, 250 with a value
        // of 10 counts as 260 here and as 4 below, so the order of terms can change the result.
        best = static_cast<double>(value) + sign * term.value;
      } else {
        const double t =
            static_cast<double>(wrappingAdd(value, castFromDouble<T>(sign * term.value)));
        if (maximum ? t > best : t < best) best = t;
      }
      any = true;
    }
    // Without this test a pixel that read nothing would get the initial 0.0 of best; flatBest
    // already starts at the neutral value.
    output[pixel] = footprint.hasValues() ? (any ? castFromDouble<T>(best) : neutral<T>(maximum))
                                          : flatBest;
  });
  return output;
}

template <class In, class Out>
std::vector<Out> weightedSum(const std::vector<In>& input, const std::vector<std::size_t>& sizes,
                             const Footprint& footprint, bool convolution, BoundaryMode mode,
                             double cval) {
  const std::vector<Term> terms = termsOf(footprint, convolution);
  std::vector<Out> output(input.size());
  forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    double sum = 0.0;
    for (const Term& term : terms) {
      const std::int64_t index = sourceIndex(sizes, subscripts, term, mode);
      if (index < 0 && mode != BoundaryMode::constant) continue;
      // cval enters as a double, whereas extreme first converts it to the element type.
      const double value =
          index < 0 ? cval : static_cast<double>(input[static_cast<std::size_t>(index)]);
      const double product = term.value * value;
      // Products are added in term order because rounding depends on it: 1e16 + 1 - 1e16 gives 0,
      // but 1e16 - 1e16 + 1 gives 1.
      sum = sum + product;
    }
    output[pixel] = castFromDouble<Out>(sum);
  });
  return output;
}

// Needs b to be at least as long as a. Integers wrap, so -100 - 100 as int8 gives 56, and for bool
// the difference is exclusive or.
template <class T>
std::vector<T> difference(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if constexpr (std::is_same_v<T, bool>) {
      out[i] = a[i] != b[i];
    } else if constexpr (std::is_integral_v<T>) {
      using U = std::make_unsigned_t<T>;
      out[i] = static_cast<T>(static_cast<U>(static_cast<U>(a[i]) - static_cast<U>(b[i])));
    } else {
      out[i] = a[i] - b[i];
    }
  }
  return out;
}

}  // namespace zvneighborhood::ops::model

#endif
