#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_LOWERENVELOPE_H

// One line of the separable Euclidean distance transform (Felzenszwalb and
// Huttenlocher's lower envelope of parabolas): given g(q), the squared
// distance of line pixel q to the nearest background pixel over the
// dimensions already done (or "none"), find for each pixel x the q that
// minimises g(q) + (spacing * (x - q))^2, of equal ones the smallest q.
//
// Two metrics: exact for unit spacing (integer squared distances, the
// intersections of parabolas compared as fractions in 128-bit products, so
// no rounding decides anything), and weighted for other spacings (double,
// each candidate's sum formed as prev + d * d with d = spacing * (x - q), the
// order in which scipy sums its squares).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace zvneighborhood::ops::distance {

__extension__ typedef __int128 Wide;

// Product is the type the fractions' cross products are formed in: int64
// where the image's sizes bound them below 2^62 (fitsNarrowProducts), else
// 128 bits.
template <class ProductType>
struct ExactMetric {
  using Value = std::int64_t;
  using Product = ProductType;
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

// Whether every cross product of an exact envelope over an image of these
// sizes stays below 2^62: the numerators are below the sum of the squared
// sizes plus twice the longest squared, the denominators below twice it.
inline bool fitsNarrowProducts(const std::vector<std::size_t>& sizes) {
  double squares = 0;
  double longest = 0;
  for (const std::size_t size : sizes) {
    const auto s = static_cast<double>(size);
    squares += s * s;
    longest = s > longest ? s : longest;
  }
  return (squares + 2 * longest * longest) * 2 * longest < 0x1p62;
}

template <class Metric>
constexpr bool kIsExact = !std::is_floating_point_v<typename Metric::Value>;

struct WeightedMetric {
  using Value = double;
  using Product = double;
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
  using Product = typename Metric::Product;

  LowerEnvelope(const Metric& metric, std::size_t length)
      : metric_(metric), sites_(length), startNum_(length), startDen_(length) {}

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
        solveRange(g, x == 0 ? 0 : x - 1, end == length ? length : end + 1, x, end, value, best);
        x = end;
      }
    }
  }

 private:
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
    std::ptrdiff_t k = 0;
    for (std::size_t x = from; x < to; ++x) {
      const auto xs = static_cast<std::int64_t>(x);
      while (k < top && startsBefore(k + 1, xs)) ++k;
      const std::int64_t q = sites_[static_cast<std::size_t>(k)];
      value[x] = metric_.add(g[q], xs - q);
      best[x] = q;
    }
  }

  // Builds the envelope of the parabolas of the sites in [lo, hi) with a
  // value; returns the index of its last parabola, -1 when there is none.
  std::ptrdiff_t build(const Value* g, std::size_t lo, std::size_t hi) {
    std::ptrdiff_t k = -1;
    for (std::size_t qs = lo; qs < hi; ++qs) {
      if (Metric::none(g[qs])) continue;
      const auto q = static_cast<std::int64_t>(qs);
      while (k > 0 && !beginsAfter(q, g, k)) --k;
      ++k;
      sites_[static_cast<std::size_t>(k)] = q;
      if (k > 0) setStart(k, q, g);
    }
    return k;
  }

  // The parabola of site q meets that of site p at (num / den).
  void meeting(std::int64_t p, std::int64_t q, const Value* g, Value& num, Value& den) const {
    if constexpr (kIsExact<Metric>) {
      num = (g[q] + q * q) - (g[p] + p * p);
      den = 2 * (q - p);
    } else {
      const double w = metric_.weight();
      const auto pd = static_cast<double>(p);
      const auto qd = static_cast<double>(q);
      num = ((g[q] + w * qd * qd) - (g[p] + w * pd * pd)) / (2 * w * (qd - pd));
      den = 1;
    }
  }

  void setStart(std::ptrdiff_t k, std::int64_t q, const Value* g) {
    const auto at = static_cast<std::size_t>(k);
    meeting(sites_[at - 1], q, g, startNum_[at], startDen_[at]);
  }

  // Whether q's parabola meets the top one after the top one starts, so
  // that the top one keeps a part of the envelope.
  bool beginsAfter(std::int64_t q, const Value* g, std::ptrdiff_t k) const {
    const auto at = static_cast<std::size_t>(k);
    Value num;
    Value den;
    meeting(sites_[at], q, g, num, den);
    if constexpr (kIsExact<Metric>)
      return Product(num) * startDen_[at] > Product(startNum_[at]) * den;
    else
      return num > startNum_[at];
  }

  // Whether parabola k starts strictly before x.
  bool startsBefore(std::ptrdiff_t k, std::int64_t x) const {
    const auto at = static_cast<std::size_t>(k);
    if constexpr (kIsExact<Metric>)
      return Product(startNum_[at]) < Product(x) * startDen_[at];
    else
      return startNum_[at] < static_cast<double>(x);
  }

  Metric metric_;
  std::vector<std::int64_t> sites_;
  std::vector<Value> startNum_;
  std::vector<Value> startDen_;
};

}  // namespace zvneighborhood::ops::distance

#endif
