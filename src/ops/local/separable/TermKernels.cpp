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

// out[i] = f(out[i], i) over count elements, a vector at a time, then the rest.
template <class Vector, class Scalar>
void overElements(double* out, std::size_t count, Vector&& vector, Scalar&& scalar) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(vector(d, i), d, out + i);
  for (; i < count; ++i) out[i] = scalar(i);
}

void CorrelationTerms(TermGrouping grouping, const double* w, std::ptrdiff_t half,
                      std::ptrdiff_t last, std::ptrdiff_t step, const double* centre, double* out,
                      std::size_t count) {
  if (grouping == TermGrouping::plain) {
    const double* const first = centre + last * step;
    const double wLast = w[last];
    overElements(out, count,
                 [&](auto d, std::size_t i) {
                   return hn::Mul(hn::LoadU(d, first + i), hn::Set(d, wLast));
                 },
                 [&](std::size_t i) { return first[i] * wLast; });
    for (std::ptrdiff_t j = -half; j < last; ++j) {
      const double* const term = centre + j * step;
      const double wj = w[j];
      overElements(out, count,
                   [&](auto d, std::size_t i) {
                     const auto product = hn::Mul(hn::LoadU(d, term + i), hn::Set(d, wj));
                     return hn::Add(hn::LoadU(d, out + i), product);
                   },
                   [&](std::size_t i) { return out[i] + term[i] * wj; });
    }
    return;
  }
  const double w0 = w[0];
  overElements(out, count,
               [&](auto d, std::size_t i) {
                 return hn::Mul(hn::LoadU(d, centre + i), hn::Set(d, w0));
               },
               [&](std::size_t i) { return centre[i] * w0; });
  const bool symmetric = grouping == TermGrouping::symmetric;
  for (std::ptrdiff_t j = -half; j < 0; ++j) {
    const double* const low = centre + j * step;
    const double* const high = centre - j * step;
    const double wj = w[j];
    overElements(out, count,
                 [&](auto d, std::size_t i) {
                   const auto a = hn::LoadU(d, low + i);
                   const auto b = hn::LoadU(d, high + i);
                   const auto pair = symmetric ? hn::Add(a, b) : hn::Sub(a, b);
                   return hn::Add(hn::LoadU(d, out + i), hn::Mul(pair, hn::Set(d, wj)));
                 },
                 [&](std::size_t i) {
                   return out[i] + (symmetric ? low[i] + high[i] : low[i] - high[i]) * wj;
                 });
  }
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
