// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported tables pick the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/regions/distance/DistanceRowKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "src/ops/regions/distance/DistanceRowKernels.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops::distance {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void MinimumOfThreeRows(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                        std::int32_t* out, std::size_t width) {
  const hn::ScalableTag<std::int32_t> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = 0;
  for (; x + lanes <= width; x += lanes)
    hn::StoreU(hn::Min(hn::Min(hn::LoadU(d, a + x), hn::LoadU(d, b + x)), hn::LoadU(d, c + x)), d, out + x);
  for (; x < width; ++x) out[x] = std::min(std::min(a[x], b[x]), c[x]);
}

void TakeNearerOfThree(std::int32_t* row, const std::int32_t* a, const std::int32_t* b,
                       const std::int32_t* c, std::size_t width) {
  const hn::ScalableTag<std::int32_t> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto one = hn::Set(d, 1);
  std::size_t x = 0;
  for (; x + lanes <= width; x += lanes) {
    const auto reach = hn::Min(hn::Min(hn::LoadU(d, a + x), hn::LoadU(d, b + x)), hn::LoadU(d, c + x));
    hn::StoreU(hn::Min(hn::LoadU(d, row + x), hn::Add(reach, one)), d, row + x);
  }
  for (; x < width; ++x) row[x] = std::min(row[x], std::min(std::min(a[x], b[x]), c[x]) + 1);
}

void SquareRootsOf(const double* values, double* roots, std::size_t n) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = 0;
  for (; x + lanes <= n; x += lanes) hn::StoreU(hn::Sqrt(hn::LoadU(d, values + x)), d, roots + x);
  for (; x < n; ++x) roots[x] = std::sqrt(values[x]);
}

void MarkBackground(const std::uint8_t* in, const double* behind, double* out, std::size_t n) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<std::int32_t, decltype(d)> d32;
  const hn::Rebind<std::uint8_t, decltype(d)> d8;
  const std::size_t lanes = hn::Lanes(d);
  const auto zero = hn::Zero(d);
  const auto one = hn::Set(d, 1.0);
  const auto none = hn::Set(d, std::numeric_limits<double>::infinity());
  std::size_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    const auto background = hn::Eq(hn::PromoteTo(d, hn::PromoteTo(d32, hn::LoadU(d8, in + x))), zero);
    const auto reached = behind == nullptr ? none : hn::Add(hn::LoadU(d, behind + x), one);
    hn::StoreU(hn::IfThenZeroElse(background, reached), d, out + x);
  }
  for (; x < n; ++x)
    out[x] = in[x] == 0 ? 0.0 : behind == nullptr ? std::numeric_limits<double>::infinity() : behind[x] + 1.0;
}

void TakeNearerOfNext(double* row, double* next, std::size_t n, double spacing) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto one = hn::Set(d, 1.0);
  const auto scale = hn::Set(d, spacing);
  std::size_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    const auto steps = hn::Min(hn::LoadU(d, row + x), hn::Add(hn::LoadU(d, next + x), one));
    hn::StoreU(steps, d, next + x);
    const auto length = hn::Mul(steps, scale);
    hn::StoreU(hn::Mul(length, length), d, row + x);
  }
  for (; x < n; ++x) {
    const double steps = std::min(row[x], next[x] + 1.0);
    next[x] = steps;
    const double length = steps * spacing;
    row[x] = length * length;
  }
}

// One chain of sites for a vector of pixels: the least sum so far and its
// step (pixel - site; a larger step is a smaller site). With kSites false,
// only the sums.
template <bool kSites, class V>
struct Chain {
  V sum;
  V step;

  template <class D>
  void take(D d, V candidateStep, double square) {
    const V candidate = hn::MulAdd(candidateStep, candidateStep, hn::Set(d, square));
    if constexpr (kSites) {
      const auto nearer = hn::Lt(candidate, sum);
      sum = hn::IfThenElse(nearer, candidate, sum);
      step = hn::IfThenElse(nearer, candidateStep, step);
    } else {
      sum = hn::Min(sum, candidate);
    }
  }

  // Takes the other chain's nearest where it is nearer, or as near and a
  // smaller site.
  void merge(const Chain& other) {
    if constexpr (kSites) {
      const auto take = hn::Or(hn::Lt(other.sum, sum), hn::And(hn::Eq(other.sum, sum), hn::Gt(other.step, step)));
      sum = hn::IfThenElse(take, other.sum, sum);
      step = hn::IfThenElse(take, other.step, step);
    } else {
      sum = hn::Min(sum, other.sum);
    }
  }
};

// The nearest of the sites lo..hi to each of a vector of pixels, in four
// chains of sites (every fourth one) so that no comparison waits on the one
// before; of equal sums the smallest site, -1 where none has a square.
template <bool kSites, class D, class V = hn::Vec<D>>
void NearestOfSites(D d, V pixels, const double* g, std::size_t lo, std::size_t hi, V& nearest, V& site) {
  const V inf = hn::Set(d, std::numeric_limits<double>::infinity());
  Chain<kSites, V> a{inf, hn::Zero(d)}, b = a, c = a, e = a;
  const V one = hn::Set(d, 1.0);
  const V two = hn::Set(d, 2.0);
  const V three = hn::Set(d, 3.0);
  const V four = hn::Set(d, 4.0);
  V step = hn::Sub(pixels, hn::Set(d, static_cast<double>(lo)));
  std::size_t q = lo;
  for (; q + 3 <= hi; q += 4) {
    a.take(d, step, g[q]);
    b.take(d, hn::Sub(step, one), g[q + 1]);
    c.take(d, hn::Sub(step, two), g[q + 2]);
    e.take(d, hn::Sub(step, three), g[q + 3]);
    step = hn::Sub(step, four);
  }
  for (; q <= hi; ++q) {
    a.take(d, step, g[q]);
    step = hn::Sub(step, one);
  }
  a.merge(b);
  c.merge(e);
  a.merge(c);
  nearest = a.sum;
  if constexpr (kSites)
    site = hn::IfThenElse(hn::Eq(nearest, inf), hn::Set(d, -1.0), hn::Sub(pixels, a.step));
}

// The first background pixel (g == 0) at or after p, or length.
template <class D>
std::size_t NextBackground(D d, const double* g, std::size_t p, std::size_t length) {
  const std::size_t lanes = hn::Lanes(d);
  for (; p + lanes <= length; p += lanes) {
    const std::intptr_t found = hn::FindFirstTrue(d, hn::Eq(hn::LoadU(d, g + p), hn::Zero(d)));
    if (found >= 0) return p + static_cast<std::size_t>(found);
  }
  while (p < length && g[p] != 0) ++p;
  return p;
}

template <bool kSites>
std::size_t NearestWithinReachOf(const double* g, std::size_t length, std::size_t from, std::size_t widest,
                                 double* value, std::int64_t* best) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const std::size_t lanes = hn::Lanes(d);
  if (length < lanes) return from;
  const auto none = hn::Set(d, -1.0);
  const auto one = hn::Set(d, 1.0);
  // The last background pixel before the vector (-1: none yet), and the
  // first at or after its last pixel (length: none), sought again once the
  // vectors pass it.
  double backgroundBefore = -1;
  std::size_t backgroundAfter = NextBackground(d, g, from, length);
  for (std::size_t x = from; x < length; x += lanes) {
    // The last vector ends with the line, over pixels done before.
    const std::size_t first = std::min(x, length - lanes);
    const std::size_t last = first + lanes - 1;
    const auto here = hn::LoadU(d, g + first);
    const auto pixels = hn::Iota(d, static_cast<double>(first));
    // Sites farther than sqrt(g[x]) from x are farther than x's own; the
    // + 1 keeps a rounded root from cutting one off.
    const auto reach = hn::Add(hn::Floor(hn::Sqrt(here)), one);
    if (backgroundAfter < last) backgroundAfter = NextBackground(d, g, last, length);
    // (The last vector may start before the background seen last.)
    const double below = backgroundBefore <= static_cast<double>(first) ? std::max(backgroundBefore, 0.0) : 0.0;
    const double lowest = std::max(hn::GetLane(hn::MinOfLanes(d, hn::Sub(pixels, reach))), below);
    const double highest = std::min({hn::GetLane(hn::MaxOfLanes(d, hn::Add(pixels, reach))),
                                     static_cast<double>(backgroundAfter), static_cast<double>(length - 1)});
    if (highest - lowest >= static_cast<double>(widest)) return first;
    hn::Vec<decltype(d)> nearest, site;
    NearestOfSites<kSites>(d, pixels, g, static_cast<std::size_t>(lowest), static_cast<std::size_t>(highest),
                           nearest, site);
    hn::StoreU(nearest, d, value + first);
    if constexpr (kSites) hn::StoreU(hn::ConvertTo(di, site), di, best + first);
    const double background =
        hn::GetLane(hn::MaxOfLanes(d, hn::IfThenElse(hn::Eq(here, hn::Zero(d)), pixels, none)));
    backgroundBefore = std::max(backgroundBefore, background);
  }
  return length;
}

std::size_t NearestWithinReach(const double* g, std::size_t length, std::size_t from, std::size_t widest,
                               double* value, std::int64_t* best) {
  if (best == nullptr) return NearestWithinReachOf<false>(g, length, from, widest, value, best);
  return NearestWithinReachOf<true>(g, length, from, widest, value, best);
}

void ReplaceValue(std::int32_t* d, std::size_t n, std::int32_t from, std::int32_t to) {
  const hn::ScalableTag<std::int32_t> tag;
  const std::size_t lanes = hn::Lanes(tag);
  const auto match = hn::Set(tag, from);
  const auto replacement = hn::Set(tag, to);
  std::size_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    const auto v = hn::LoadU(tag, d + x);
    hn::StoreU(hn::IfThenElse(hn::Eq(v, match), replacement, v), tag, d + x);
  }
  for (; x < n; ++x) d[x] = d[x] == from ? to : d[x];
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops::distance
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops::distance {

HWY_EXPORT(MinimumOfThreeRows);
HWY_EXPORT(TakeNearerOfThree);
HWY_EXPORT(ReplaceValue);
HWY_EXPORT(SquareRootsOf);
HWY_EXPORT(TakeNearerOfNext);
HWY_EXPORT(MarkBackground);
HWY_EXPORT(NearestWithinReach);

void squareRootsOf(const double* values, double* roots, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(SquareRootsOf)(values, roots, n);
}

void markBackground(const std::uint8_t* in, const double* behind, double* out, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(MarkBackground)(in, behind, out, n);
}

void takeNearerOfNext(double* row, double* next, std::size_t n, double spacing) {
  HWY_DYNAMIC_DISPATCH(TakeNearerOfNext)(row, next, n, spacing);
}

std::size_t nearestWithinReach(const double* g, std::size_t length, std::size_t from, std::size_t widest,
                               double* value, std::int64_t* best) {
  return HWY_DYNAMIC_DISPATCH(NearestWithinReach)(g, length, from, widest, value, best);
}

void replaceValue(std::int32_t* d, std::size_t n, std::int32_t from, std::int32_t to) {
  HWY_DYNAMIC_DISPATCH(ReplaceValue)(d, n, from, to);
}

void minimumOfThreeRows(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                        std::int32_t* out, std::size_t width) {
  HWY_DYNAMIC_DISPATCH(MinimumOfThreeRows)(a, b, c, out, width);
}

void takeNearerOfThree(std::int32_t* row, const std::int32_t* a, const std::int32_t* b,
                       const std::int32_t* c, std::size_t width) {
  HWY_DYNAMIC_DISPATCH(TakeNearerOfThree)(row, a, b, c, width);
}

}  // namespace zvneighborhood::ops::distance
#endif
