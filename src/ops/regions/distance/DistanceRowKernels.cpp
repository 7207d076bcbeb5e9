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

// One chain of sites for two vectors of pixels: the least sums so far and
// their steps (pixel - site; a larger step is a smaller site). With kSites
// false, only the sums.
template <bool kSites, class V>
struct Chain {
  V sum0, sum1;
  V step0, step1;

  template <class D>
  void take(D d, V candidateStep0, V candidateStep1, const double* square) {
    const V g = hn::Set(d, *square);
    const V candidate0 = hn::MulAdd(candidateStep0, candidateStep0, g);
    const V candidate1 = hn::MulAdd(candidateStep1, candidateStep1, g);
    if constexpr (kSites) {
      const auto nearer0 = hn::Lt(candidate0, sum0);
      const auto nearer1 = hn::Lt(candidate1, sum1);
      sum0 = hn::IfThenElse(nearer0, candidate0, sum0);
      sum1 = hn::IfThenElse(nearer1, candidate1, sum1);
      step0 = hn::IfThenElse(nearer0, candidateStep0, step0);
      step1 = hn::IfThenElse(nearer1, candidateStep1, step1);
    } else {
      sum0 = hn::Min(sum0, candidate0);
      sum1 = hn::Min(sum1, candidate1);
    }
  }

  // Takes the other chain's nearest where it is nearer, or as near and a
  // smaller site.
  void merge(const Chain& other) {
    if constexpr (kSites) {
      const auto take0 =
          hn::Or(hn::Lt(other.sum0, sum0), hn::And(hn::Eq(other.sum0, sum0), hn::Gt(other.step0, step0)));
      const auto take1 =
          hn::Or(hn::Lt(other.sum1, sum1), hn::And(hn::Eq(other.sum1, sum1), hn::Gt(other.step1, step1)));
      sum0 = hn::IfThenElse(take0, other.sum0, sum0);
      sum1 = hn::IfThenElse(take1, other.sum1, sum1);
      step0 = hn::IfThenElse(take0, other.step0, step0);
      step1 = hn::IfThenElse(take1, other.step1, step1);
    } else {
      sum0 = hn::Min(sum0, other.sum0);
      sum1 = hn::Min(sum1, other.sum1);
    }
  }
};

// The nearest of the sites lo..hi to each of two vectors of pixels
// (pixels1 the lanes after pixels0), in four chains of sites (every fourth
// one) so that no comparison waits on the one before; of equal sums the
// smallest site.
template <bool kSites, class D, class V = hn::Vec<D>>
Chain<kSites, V> NearestOfSites(D d, V pixels0, V pixels1, const double* g, std::size_t lo, std::size_t hi) {
  const V inf = hn::Set(d, std::numeric_limits<double>::infinity());
  Chain<kSites, V> a{inf, inf, hn::Zero(d), hn::Zero(d)}, b = a, c = a, e = a;
  const V one = hn::Set(d, 1.0);
  const V two = hn::Set(d, 2.0);
  const V three = hn::Set(d, 3.0);
  const V four = hn::Set(d, 4.0);
  const V at = hn::Set(d, static_cast<double>(lo));
  V step0 = hn::Sub(pixels0, at);
  V step1 = hn::Sub(pixels1, at);
  std::size_t q = lo;
  for (; q + 3 <= hi; q += 4) {
    a.take(d, step0, step1, g + q);
    b.take(d, hn::Sub(step0, one), hn::Sub(step1, one), g + q + 1);
    c.take(d, hn::Sub(step0, two), hn::Sub(step1, two), g + q + 2);
    e.take(d, hn::Sub(step0, three), hn::Sub(step1, three), g + q + 3);
    step0 = hn::Sub(step0, four);
    step1 = hn::Sub(step1, four);
  }
  for (; q <= hi; ++q) {
    a.take(d, step0, step1, g + q);
    step0 = hn::Sub(step0, one);
    step1 = hn::Sub(step1, one);
  }
  a.merge(b);
  c.merge(e);
  a.merge(c);
  return a;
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

// best, null when no sites are kept, is offset only when they are.
template <bool kSites, class D, class V = hn::Vec<D>>
void StoreNearest(D d, const V& sum, const V& step, V pixels, std::size_t at, double* value,
                  std::int64_t* best) {
  hn::StoreU(sum, d, value + at);
  if constexpr (kSites) {
    const hn::RebindToSigned<D> di;
    const V site = hn::IfThenElse(hn::Eq(sum, hn::Set(d, std::numeric_limits<double>::infinity())),
                                  hn::Set(d, -1.0), hn::Sub(pixels, step));
    hn::StoreU(hn::ConvertTo(di, site), di, best + at);
  }
}

// Two vectors of pixels at a time: a vector's pixels see all but as many
// sites as the pair's, at half the cost of fixing the sites per pixel.
template <bool kSites>
std::size_t NearestWithinReachOf(const double* g, std::size_t length, std::size_t from, std::size_t widest,
                                 double* value, std::int64_t* best) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t span = 2 * lanes;
  if (length < span) return from;
  const auto none = hn::Set(d, -1.0);
  const auto one = hn::Set(d, 1.0);
  const auto laneCount = hn::Set(d, static_cast<double>(lanes));
  // The last background pixel before the pixels (-1: none yet), and the
  // first at or after their last (length: none), sought again once the
  // pixels pass it.
  double backgroundBefore = -1;
  std::size_t backgroundAfter = NextBackground(d, g, from, length);
  for (std::size_t x = from; x < length; x += span) {
    // The last pair ends with the line, over pixels done before.
    const std::size_t first = std::min(x, length - span);
    const std::size_t last = first + span - 1;
    const auto here0 = hn::LoadU(d, g + first);
    const auto here1 = hn::LoadU(d, g + first + lanes);
    const auto pixels0 = hn::Iota(d, static_cast<double>(first));
    const auto pixels1 = hn::Add(pixels0, laneCount);
    // Sites farther than sqrt(g[x]) from x are farther than x's own; the
    // + 1 keeps a rounded root from cutting one off.
    const auto reach0 = hn::Add(hn::Floor(hn::Sqrt(here0)), one);
    const auto reach1 = hn::Add(hn::Floor(hn::Sqrt(here1)), one);
    if (backgroundAfter < last) backgroundAfter = NextBackground(d, g, last, length);
    // (The last pair may start before the background seen last.)
    const double below = backgroundBefore <= static_cast<double>(first) ? std::max(backgroundBefore, 0.0) : 0.0;
    const double lowest = std::max(
        hn::GetLane(hn::MinOfLanes(d, hn::Min(hn::Sub(pixels0, reach0), hn::Sub(pixels1, reach1)))), below);
    const double highest =
        std::min({hn::GetLane(hn::MaxOfLanes(d, hn::Max(hn::Add(pixels0, reach0), hn::Add(pixels1, reach1)))),
                  static_cast<double>(backgroundAfter), static_cast<double>(length - 1)});
    if (highest - lowest >= static_cast<double>(widest)) return first;
    // The window widened to whole chains where the line holds them, so
    // that the loop's count of rounds alone varies.
    auto lo = static_cast<std::size_t>(lowest);
    auto hi = static_cast<std::size_t>(highest);
    const std::size_t missing = 3 - (hi - lo) % 4;
    const std::size_t after = std::min(missing, length - 1 - hi);
    hi += after;
    lo -= std::min(missing - after, lo);
    const Chain<kSites, hn::Vec<decltype(d)>> nearest = NearestOfSites<kSites>(d, pixels0, pixels1, g, lo, hi);
    StoreNearest<kSites>(d, nearest.sum0, nearest.step0, pixels0, first, value, best);
    StoreNearest<kSites>(d, nearest.sum1, nearest.step1, pixels1, first + lanes, value, best);
    const auto background = hn::Max(hn::IfThenElse(hn::Eq(here0, hn::Zero(d)), pixels0, none),
                                     hn::IfThenElse(hn::Eq(here1, hn::Zero(d)), pixels1, none));
    backgroundBefore = std::max(backgroundBefore, hn::GetLane(hn::MaxOfLanes(d, background)));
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
