#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H

// One line of the separable Euclidean distance transform (Felzenszwalb and
// Huttenlocher's lower envelope of parabolas): given g(q), the squared
// distance of line pixel q to the nearest background pixel over the
// dimensions already done (infinity for none), find for each pixel x the q
// that minimises g(q) + (spacing * (x - q))^2, of equal ones the smallest q.
//
// Two metrics: exact for unit spacing (integer squared distances, held in
// double; each parabola's first pixel found by an exact floor division, so
// no rounding decides anything), and weighted for other spacings (double,
// each candidate's sum formed as prev + d * d with d = spacing * (x - q), the
// order in which scipy sums its squares).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/regions/distance/DistanceRowKernels.h"

namespace zvneighborhood::ops::distance {

constexpr double kNoSquare = std::numeric_limits<double>::infinity();

struct ExactMetric {
  // The type of the takeover points.
  using Start = std::int64_t;
  explicit ExactMetric(double /*spacing*/) {}
  double square(std::int64_t step) const { return static_cast<double>(step * step); }
};

template <class Metric>
constexpr bool kIsExact = std::is_same_v<Metric, ExactMetric>;

struct WeightedMetric {
  using Start = double;
  explicit WeightedMetric(double spacing) : spacing_(spacing), weight_(spacing * spacing) {}
  double square(std::int64_t step) const {
    const double d = static_cast<double>(step) * spacing_;
    return d * d;
  }
  double weight() const { return weight_; }

 private:
  double spacing_;
  double weight_;
};

// The envelope's scratch, sized once per worker for the longest line.
template <class Metric>
class LowerEnvelope {
 public:
  using Start = typename Metric::Start;

  // squaresBelow bounds every squared distance of the image.
  LowerEnvelope(const Metric& metric, std::size_t length, double squaresBelow)
      : metric_(metric), sites_(length), starts_(length), sumsExactInDouble_(squaresBelow < 0x1p53) {}

  // best[x] receives the chosen q for every x, or -1 when every g is none
  // (best may be null where only the sums are wanted); value[x] the
  // minimum. g and value may not alias.
  //
  // With exact squares a background pixel b (g[b] == 0) parts the line: a
  // site beyond it, seen from x, is strictly farther than b itself; and a
  // site q with (x - q)^2 > g[x] is farther than x's own. Pixels are taken
  // a vector at a time against every site within both bounds of any of
  // them (nearestWithinReach), which costs less than building an envelope
  // whose branches the processor cannot foresee, except where the sites
  // within reach are many: there the run up to the next background pixel
  // takes the envelope of its own sites and of the background bounding it.
  void solve(const double* g, std::size_t length, double* value, std::int64_t* best) {
    if (!kIsExact<Metric> || !sumsExactInDouble_) {
      solveRange(g, 0, length, 0, length, value, best);
      return;
    }
    for (std::size_t x = nearestWithinReach(g, length, 0, kWidestReach, value, best); x < length;
         x = nearestWithinReach(g, length, x, kWidestReach, value, best)) {
      std::size_t lo = x;
      while (lo > 0 && g[lo] != 0) --lo;
      std::size_t end = std::min(length, x + kRunPastVector);
      while (end < length && g[end] != 0) ++end;
      solveRange(g, lo, std::min(length, end + 1), x, end, value, best);
      x = end;
    }
  }

 private:
  // Sites up to which trying each one for a vector of pixels costs less
  // than an envelope of them.
  static constexpr std::size_t kWidestReach = 64;
  // Where the vectors stop, the envelope takes at least this many pixels
  // (a pair of vectors of most targets) and up to the next background pixel.
  static constexpr std::size_t kRunPastVector = 32;

  // The envelope of the sites in [lo, hi) with a value, taken at the pixels
  // in [from, to).
  void solveRange(const double* g, std::size_t lo, std::size_t hi, std::size_t from, std::size_t to,
                  double* value, std::int64_t* best) {
    const std::ptrdiff_t top = build(g, lo, hi);
    if (top < 0) {
      std::fill(value + from, value + to, kNoSquare);
      if (best != nullptr) std::fill(best + from, best + to, -1);
      return;
    }
    if constexpr (kIsExact<Metric>) {
      // Parabola k holds the pixels from its first to the next one's; its
      // sums in integers, exact up to 2^63.
      std::size_t x = from;
      for (std::ptrdiff_t k = 0; k <= top && x < to; ++k) {
        const std::int64_t q = sites_[static_cast<std::size_t>(k)];
        const auto gq = static_cast<std::int64_t>(g[q]);
        const std::size_t end = k == top ? to : pixelBefore(starts_[static_cast<std::size_t>(k + 1)], x, to);
        for (; x < end; ++x) {
          const std::int64_t step = static_cast<std::int64_t>(x) - q;
          value[x] = static_cast<double>(gq + step * step);
          if (best != nullptr) best[x] = q;
        }
      }
    } else {
      std::ptrdiff_t k = 0;
      for (std::size_t x = from; x < to; ++x) {
        const auto xs = static_cast<double>(x);
        while (k < top && starts_[static_cast<std::size_t>(k + 1)] < xs) ++k;
        const std::int64_t q = sites_[static_cast<std::size_t>(k)];
        value[x] = g[q] + metric_.square(static_cast<std::int64_t>(x) - q);
        if (best != nullptr) best[x] = q;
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
  std::ptrdiff_t build(const double* g, std::size_t lo, std::size_t hi) {
    std::ptrdiff_t k = -1;
    for (std::size_t qs = lo; qs < hi; ++qs) {
      if (g[qs] == kNoSquare) continue;
      const auto q = static_cast<std::int64_t>(qs);
      Start start = 0;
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
  Start takeover(std::int64_t p, std::int64_t q, const double* g) const {
    if constexpr (kIsExact<Metric>) {
      // The first x with num < x * den, den > 0: floor(num / den) + 1.
      const std::int64_t num =
          (static_cast<std::int64_t>(g[q]) + q * q) - (static_cast<std::int64_t>(g[p]) + p * p);
      const std::int64_t den = 2 * (q - p);
      const std::int64_t quotient = num / den;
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
  std::vector<Start> starts_;
  bool sumsExactInDouble_;
};

}  // namespace zvneighborhood::ops::distance

#endif
