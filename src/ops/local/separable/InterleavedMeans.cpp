// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/local/separable/InterleavedMeans.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "src/ops/local/separable/InterleavedMeans.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr std::size_t kLines = 16;

void InterleavedMeans(const double* start, double* out, std::size_t length, std::size_t size) {
  const hn::CappedTag<double, kLines> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto divisor = hn::Set(d, static_cast<double>(size));
  const double* const entering = start + size * kLines;
  for (std::size_t c = 0; c < kLines; c += lanes) {
    // The first window's sum from zero, then entering - leaving a step.
    auto sum = hn::Zero(d);
    for (std::size_t k = 0; k < size; ++k) sum = hn::Add(sum, hn::LoadU(d, start + k * kLines + c));
    hn::StoreU(hn::Div(sum, divisor), d, out + c);
    for (std::size_t x = 1; x < length; ++x) {
      const std::size_t at = (x - 1) * kLines + c;
      sum = hn::Add(sum, hn::Sub(hn::LoadU(d, entering + at), hn::LoadU(d, start + at)));
      hn::StoreU(hn::Div(sum, divisor), d, out + at + kLines);
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

HWY_EXPORT(InterleavedMeans);

void interleavedMeans(const double* start, double* out, std::size_t length, std::size_t size) {
  HWY_DYNAMIC_DISPATCH(InterleavedMeans)(start, out, length, size);
}

}  // namespace zvneighborhood::ops
#endif
