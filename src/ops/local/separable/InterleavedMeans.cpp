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
  using V = hn::Vec<decltype(d)>;
  constexpr std::size_t kMostVectors = kLines / hn::MaxLanes(d);
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t vectors = kLines / lanes;
  const auto divisor = hn::Set(d, static_cast<double>(size));
  // The first window's sums from zero, then entering - leaving a step; the
  // sixteen lines' chains side by side, so that their additions overlap.
  V sums[kMostVectors];
  for (std::size_t v = 0; v < vectors; ++v) sums[v] = hn::Zero(d);
  for (std::size_t k = 0; k < size; ++k)
    for (std::size_t v = 0; v < vectors; ++v)
      sums[v] = hn::Add(sums[v], hn::LoadU(d, start + k * kLines + v * lanes));
  for (std::size_t v = 0; v < vectors; ++v)
    hn::StoreU(hn::Div(sums[v], divisor), d, out + v * lanes);
  const double* const entering = start + size * kLines;
  for (std::size_t x = 1; x < length; ++x) {
    const std::size_t at = (x - 1) * kLines;
    for (std::size_t v = 0; v < vectors; ++v) {
      const std::size_t lane = at + v * lanes;
      sums[v] = hn::Add(sums[v], hn::Sub(hn::LoadU(d, entering + lane), hn::LoadU(d, start + lane)));
      hn::StoreU(hn::Div(sums[v], divisor), d, out + lane + kLines);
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
