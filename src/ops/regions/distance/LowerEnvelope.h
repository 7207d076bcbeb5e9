#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H

// One line of the separable Euclidean distance transform (Felzenszwalb and
// Huttenlocher's lower envelope of parabolas): given g(q), the squared
// distance of line pixel q to the nearest background pixel over the
// dimensions already done (or "none"), find for each pixel x the q that
// minimises g(q) + (spacing * (x - q))^2, of equal ones the smallest q.
//
// Two metrics: exact for unit spacing (integer squared distances; each
// parabola's first pixel found by an exact floor division, so no rounding
// decides anything), and weighted for other spacings (double, each
// candidate's sum formed as prev + d * d with d = spacing * (x - q), the
// order in which scipy sums its squares).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/regions/distance/DistanceRowKernels.h"

namespace zvneighborhood::ops::distance {

struct ExactMetric {
  using Value = std::int64_t;
  static constexpr Value kNone = -1;
  static bool none(Value v) { return v < 0; }
  explicit ExactMetric(double /*spacing*/) {}
  Value square(std::int64_t step) const { return step * step; }
  Value add(Value prev, std::int64_t step) const { return prev + step * step; }
  static Value fromStored(double stored) {
    return stored == std::numeric_limits<double>::infinity() ? kNone
                                                             : static_cast<Value>(stored);
  }
  static double toStored(Value v) {
    return none(v) ? std::numeric_limits<double>::infinity() : static_cast<double>(v);
  }
};

template <class Metric>
constexpr bool kIsExact = !std::is_floating_point_v<typename Metric::Value>;

struct WeightedMetric {
  using Value = double;
  static constexpr Value kNone = std::numeric_limits<double>::infinity();
  static bool none(Value v) { return v == kNone; }
  explicit WeightedMetric(double spacing) : spacing_(spacing), weight_(spacing * spacing) {}
  Value square(std::int64_t step) const {
    const double d = static_cast<double>(step) * spacing_;
    return d * d;
  }
  Value add(Value prev, std::int64_t step) const { return prev + square(step); }
  static Value fromStored(double stored) { return stored; }
  static double toStored(Value v) { return v; }
  double weight() const { return weight_; }

 private:
  double spacing_;
  double weight_;
};

// The envelope's scratch, sized once per worker for the longest line.
template <class Metric>
class LowerEnvelope {
 public:
  using Value = typename Metric::Value;

  // squaresBelow bounds every squared distance of the image.
  LowerEnvelope(const Metric& metric, std::size_t length, double squaresBelow)
      : metric_(metric), sites_(length), starts_(length), sumsExactInDouble_(squaresBelow < 0x1p53) {}

  // best[x] receives the chosen q for every x, or -1 when every g is none;
  // value[x] the minimum. g and value may not alias.
  //
  // With exact squares a background pixel b (g[b] == 0) parts the line: a
  // site beyond it, seen from x, is strictly farther than b itself. So each
  // run of pixels without background takes the envelope of its own sites
  // and of the background pixels bounding it, and a background pixel is its
  // own answer: the envelopes are short where background is common.
  void solve(const Value* g, std::size_t length, Value* value, std::int64_t* best) {
    if constexpr (!kIsExact<Metric>) {
      solveRange(g, 0, length, 0, length, value, best);
    } else {
      for (std::size_t x = 0; x < length;) {
        if (g[x] == 0) {
          value[x] = 0;
          best[x] = static_cast<std::int64_t>(x);
          ++x;
          continue;
        }
        std::size_t end = x + 1;
        while (end < length && g[end] != 0) ++end;
        const std::size_t lo = x == 0 ? 0 : x - 1;
        const std::size_t hi = end == length ? length : end + 1;
        if (hi - lo <= kShortRun && sumsExactInDouble_)
          nearestOfSites(g, lo, hi, x, end, value, best);
        else
          solveRange(g, lo, hi, x, end, value, best);
        x = end;
      }
    }
  }

 private:
  // Sites up to which trying each one for each pixel, in vectors of
  // pixels, costs less than building their envelope, whose branches the
  // processor cannot foresee.
  static constexpr std::size_t kShortRun = 16;

  // The envelope of the sites in [lo, hi) with a value, taken at the pixels
  // in [from, to).
  void solveRange(const Value* g, std::size_t lo, std::size_t hi, std::size_t from, std::size_t to,
                  Value* value, std::int64_t* best) {
    const std::ptrdiff_t top = build(g, lo, hi);
    if (top < 0) {
      for (std::size_t x = from; x < to; ++x) {
        value[x] = Metric::kNone;
        best[x] = -1;
      }
      return;
    }
    if constexpr (kIsExact<Metric>) {
      // Parabola k holds the pixels from its first to the next one's.
      std::size_t x = from;
      for (std::ptrdiff_t k = 0; k <= top && x < to; ++k) {
        const std::int64_t q = sites_[static_cast<std::size_t>(k)];
        const std::size_t end = k == top ? to : pixelBefore(starts_[static_cast<std::size_t>(k + 1)], x, to);
        for (; x < end; ++x) {
          value[x] = metric_.add(g[q], static_cast<std::int64_t>(x) - q);
          best[x] = q;
        }
      }
    } else {
      std::ptrdiff_t k = 0;
      for (std::size_t x = from; x < to; ++x) {
        const auto xs = static_cast<double>(x);
        while (k < top && starts_[static_cast<std::size_t>(k + 1)] < xs) ++k;
        const std::int64_t q = sites_[static_cast<std::size_t>(k)];
        value[x] = metric_.add(g[q], static_cast<std::int64_t>(x) - q);
        best[x] = q;
      }
    }
  }

  // start clamped to [x, to].
  static std::size_t pixelBefore(std::int64_t start, std::size_t x, std::size_t to) {
    if (start <= static_cast<std::int64_t>(x)) return x;
    return std::min(to, static_cast<std::size_t>(start));
  }

  // Builds the envelope of the parabolas of the sites in [lo, hi) with a
  // value; returns the index of its last parabola, -1 when there is none.
  // starts_[k] is where parabola k takes over from parabola k - 1: with
  // exact squares the first pixel where it is strictly lower (so that of
  // equal ones the smaller site wins), otherwise the meeting point. A
  // parabola that a later one takes over from no later than it starts
  // holds no pixel and leaves the envelope.
  std::ptrdiff_t build(const Value* g, std::size_t lo, std::size_t hi) {
    std::ptrdiff_t k = -1;
    for (std::size_t qs = lo; qs < hi; ++qs) {
      if (Metric::none(g[qs])) continue;
      const auto q = static_cast<std::int64_t>(qs);
      Value start = 0;
      while (k >= 0) {
        start = takeover(sites_[static_cast<std::size_t>(k)], q, g);
        if (k == 0 || start > starts_[static_cast<std::size_t>(k)]) break;
        --k;
      }
      ++k;
      sites_[static_cast<std::size_t>(k)] = q;
      starts_[static_cast<std::size_t>(k)] = start;
    }
    return k;
  }

  // Where the parabola of site q takes over from that of site p < q.
  Value takeover(std::int64_t p, std::int64_t q, const Value* g) const {
    if constexpr (kIsExact<Metric>) {
      // The first x with num < x * den, den > 0: floor(num / den) + 1.
      const Value num = (g[q] + q * q) - (g[p] + p * p);
      const Value den = 2 * (q - p);
      const Value quotient = num / den;
      return quotient + 1 - (num % den != 0 && num < 0 ? 1 : 0);
    } else {
      const double w = metric_.weight();
      const auto pd = static_cast<double>(p);
      const auto qd = static_cast<double>(q);
      return ((g[q] + w * qd * qd) - (g[p] + w * pd * pd)) / (2 * w * (qd - pd));
    }
  }

  Metric metric_;
  std::vector<std::int64_t> sites_;
  std::vector<Value> starts_;
  bool sumsExactInDouble_;
};

}  // namespace zvneighborhood::ops::distance

#endif
