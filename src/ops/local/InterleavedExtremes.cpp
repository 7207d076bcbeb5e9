// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/local/InterleavedExtremes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "src/ops/local/InterleavedExtremes.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr std::size_t kLines = 16;

// The extreme of best and candidate under ExtremeOrder.h's order, NaN
// above every number (a maximum holding NaN is NaN; a minimum holds NaN
// only where both are), lane by lane as replacesExtreme decides.
template <bool kMaximum, class D, class V>
V better(D d, V best, V candidate) {
  if constexpr (!hwy::IsFloat<hn::TFromD<D>>()) {
    (void)d;
    return kMaximum ? hn::Max(best, candidate) : hn::Min(best, candidate);
  } else if constexpr (kMaximum) {
    const auto replaces = hn::Or(hn::Lt(best, candidate), hn::IsNaN(candidate));
    return hn::IfThenElse(replaces, candidate, best);
  } else {
    const auto replaces = hn::Or(hn::Lt(candidate, best), hn::IsNaN(best));
    return hn::IfThenElse(replaces, candidate, best);
  }
}

// Blocks of size pixels, each with its running extremes from its start
// (ahead) and from its end (behind); a window is the extreme of its start's
// behind and its end's ahead.
template <bool kMaximum, class T>
void extremes(const T* start, T* ahead, T* behind, T* out, std::size_t length, std::size_t size) {
  const hn::CappedTag<T, kLines> d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t extended = length + size - 1;
  for (std::size_t block = 0; block < extended; block += size) {
    const std::size_t blockEnd = block + size < extended ? block + size : extended;
    for (std::size_t c = 0; c < kLines; c += lanes) {
      auto best = hn::LoadU(d, start + block * kLines + c);
      hn::StoreU(best, d, ahead + block * kLines + c);
      for (std::size_t x = block + 1; x < blockEnd; ++x) {
        best = better<kMaximum>(d, best, hn::LoadU(d, start + x * kLines + c));
        hn::StoreU(best, d, ahead + x * kLines + c);
      }
      best = hn::LoadU(d, start + (blockEnd - 1) * kLines + c);
      hn::StoreU(best, d, behind + (blockEnd - 1) * kLines + c);
      for (std::size_t x = blockEnd - 1; x > block; --x) {
        best = better<kMaximum>(d, best, hn::LoadU(d, start + (x - 1) * kLines + c));
        hn::StoreU(best, d, behind + (x - 1) * kLines + c);
      }
    }
  }
  const T* const windowEnd = ahead + (size - 1) * kLines;
  for (std::size_t i = 0; i < length * kLines; i += lanes)
    hn::StoreU(better<kMaximum>(d, hn::LoadU(d, behind + i), hn::LoadU(d, windowEnd + i)), d,
               out + i);
}

template <class T>
void extremesOf(bool maximum, const T* start, T* ahead, T* behind, T* out, std::size_t length,
                std::size_t size) {
  if (maximum)
    extremes<true>(start, ahead, behind, out, length, size);
  else
    extremes<false>(start, ahead, behind, out, length, size);
}

// The kernels of each element type.
#define ZVNEIGHBORHOOD_OPS_EXTREMES_ENTRY(name, T, text)                                \
  void ExtremesOf_##name(bool maximum, const T* start, T* ahead, T* behind, T* out,     \
                         std::size_t length, std::size_t size) {                        \
    extremesOf(maximum, start, ahead, behind, out, length, size);                       \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_EXTREMES_ENTRY)
#undef ZVNEIGHBORHOOD_OPS_EXTREMES_ENTRY

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

// Each element type's exported table and the call through it.
#define ZVNEIGHBORHOOD_OPS_EXPORT_EXTREMES(name, T, text)                                \
  HWY_EXPORT(ExtremesOf_##name);                                                         \
  void interleavedExtremes(bool maximum, const T* start, T* ahead, T* behind, T* out,     \
                           std::size_t length, std::size_t size) {                       \
    HWY_DYNAMIC_DISPATCH(ExtremesOf_##name)(maximum, start, ahead, behind, out, length, size); \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_EXPORT_EXTREMES)
#undef ZVNEIGHBORHOOD_OPS_EXPORT_EXTREMES

}  // namespace zvneighborhood::ops
#endif
