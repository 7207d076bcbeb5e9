// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/local/separable/TermKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "src/ops/local/separable/TermKernels.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Output elements a vector loop holds in registers at once: four chains,
// so that the additions of one pixel's terms, a serial chain each, overlap.
constexpr std::size_t kChains = 4;

// out[i] = the sum over the terms of element i, kChains vectors of sums at
// a time held in registers through every term, then a vector, then the
// rest one by one: first(d, i) is the sum's first value, next(d, i, t) its
// term t of count terms (the same operations, lane by lane, as
// first(i) and next(i, t) of the scalar forms).
template <class First, class Next, class ScalarFirst, class ScalarNext>
void sumTerms(double* out, std::size_t count, std::size_t terms, First&& first, Next&& next,
              ScalarFirst&& scalarFirst, ScalarNext&& scalarNext) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + kChains * lanes <= count; i += kChains * lanes) {
    auto s0 = first(d, i);
    auto s1 = first(d, i + lanes);
    auto s2 = first(d, i + 2 * lanes);
    auto s3 = first(d, i + 3 * lanes);
    for (std::size_t t = 0; t < terms; ++t) {
      s0 = hn::Add(s0, next(d, i, t));
      s1 = hn::Add(s1, next(d, i + lanes, t));
      s2 = hn::Add(s2, next(d, i + 2 * lanes, t));
      s3 = hn::Add(s3, next(d, i + 3 * lanes, t));
    }
    hn::StoreU(s0, d, out + i);
    hn::StoreU(s1, d, out + i + lanes);
    hn::StoreU(s2, d, out + i + 2 * lanes);
    hn::StoreU(s3, d, out + i + 3 * lanes);
  }
  for (; i + lanes <= count; i += lanes) {
    auto sum = first(d, i);
    for (std::size_t t = 0; t < terms; ++t) sum = hn::Add(sum, next(d, i, t));
    hn::StoreU(sum, d, out + i);
  }
  for (; i < count; ++i) {
    double sum = scalarFirst(i);
    for (std::size_t t = 0; t < terms; ++t) sum += scalarNext(i, t);
    out[i] = sum;
  }
}

// The centre term, then the pairs from the outermost in: sums of a
// symmetric kernel's pairs, differences of an antisymmetric one's.
template <bool kSymmetric>
void pairedTerms(const double* w, std::ptrdiff_t half, std::ptrdiff_t step, const double* centre,
                 double* out, std::size_t count) {
  const double w0 = w[0];
  const double* const weights = w - half;
  const auto terms = static_cast<std::size_t>(half);
  auto offset = [&](std::size_t t) { return (static_cast<std::ptrdiff_t>(t) - half) * step; };
  sumTerms(out, count, terms,
           [&](auto d, std::size_t i) { return hn::Mul(hn::LoadU(d, centre + i), hn::Set(d, w0)); },
           [&](auto d, std::size_t i, std::size_t t) {
             const auto a = hn::LoadU(d, centre + offset(t) + i);
             const auto b = hn::LoadU(d, centre - offset(t) + i);
             const auto pair = kSymmetric ? hn::Add(a, b) : hn::Sub(a, b);
             return hn::Mul(pair, hn::Set(d, weights[t]));
           },
           [&](std::size_t i) { return centre[i] * w0; },
           [&](std::size_t i, std::size_t t) {
             const double a = centre[offset(t) + static_cast<std::ptrdiff_t>(i)];
             const double b = centre[static_cast<std::ptrdiff_t>(i) - offset(t)];
             return (kSymmetric ? a + b : a - b) * weights[t];
           });
}

void CorrelationTerms(TermGrouping grouping, const double* w, std::ptrdiff_t half,
                      std::ptrdiff_t last, std::ptrdiff_t step, const double* centre, double* out,
                      std::size_t count) {
  if (grouping == TermGrouping::plain) {
    // The last term first, then the others from the first on.
    const double* const lastTerm = centre + last * step;
    const double* const firstTerm = centre - half * step;
    const double* const weights = w - half;
    const double wLast = w[last];
    const auto terms = static_cast<std::size_t>(half + last);
    sumTerms(out, count, terms,
             [&](auto d, std::size_t i) {
               return hn::Mul(hn::LoadU(d, lastTerm + i), hn::Set(d, wLast));
             },
             [&](auto d, std::size_t i, std::size_t t) {
               const double* const term = firstTerm + static_cast<std::ptrdiff_t>(t) * step;
               return hn::Mul(hn::LoadU(d, term + i), hn::Set(d, weights[t]));
             },
             [&](std::size_t i) { return lastTerm[i] * wLast; },
             [&](std::size_t i, std::size_t t) {
               const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(t) * step;
               return firstTerm[at + static_cast<std::ptrdiff_t>(i)] * weights[t];
             });
    return;
  }
  if (grouping == TermGrouping::symmetric)
    pairedTerms<true>(w, half, step, centre, out, count);
  else
    pairedTerms<false>(w, half, step, centre, out, count);
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

HWY_EXPORT(CorrelationTerms);

void correlationTerms(TermGrouping grouping, const double* w, std::ptrdiff_t half,
                      std::ptrdiff_t last, std::ptrdiff_t step, const double* centre, double* out,
                      std::size_t count) {
  HWY_DYNAMIC_DISPATCH(CorrelationTerms)(grouping, w, half, last, step, centre, out, count);
}

}  // namespace zvneighborhood::ops
#endif
