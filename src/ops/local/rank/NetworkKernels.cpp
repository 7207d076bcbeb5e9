// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/local/rank/NetworkKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "src/ops/local/rank/NetworkKernels.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Whether b must go before a: b < a, or a is NaN (NaN orders last).
template <class T>
bool goesBefore(T b, T a) {
  if constexpr (std::is_floating_point_v<T>)
    return b < a || std::isnan(a);
  else
    return b < a;
}

// kOrderNaN: the vectors may hold NaN, which then goes last; without NaN,
// minimum and maximum order floats as integers (a zero's sign aside).
template <bool kOrderNaN, class D, class V>
HWY_INLINE void compareExchange(D, V& a, V& b) {
  if constexpr (kOrderNaN && std::is_floating_point_v<hn::TFromD<D>>) {
    const auto swap = hn::Or(hn::Lt(b, a), hn::IsNaN(a));
    const V low = hn::IfThenElse(swap, b, a);
    b = hn::IfThenElse(swap, a, b);
    a = low;
  } else {
    const V low = hn::Min(a, b);
    b = hn::Max(a, b);
    a = low;
  }
}

template <std::size_t kCount, std::size_t kRank>
struct FixedNetwork {
  static constexpr NetworkTable table = selectionNetworkTable(kCount, kRank);
};

template <std::size_t kCount, std::size_t kRank, bool kOrderNaN, class D, class V,
          std::size_t... kIndex>
HWY_INLINE void runFixedNetwork(D d, V* values, std::index_sequence<kIndex...>) {
  using Network = FixedNetwork<kCount, kRank>;
  (compareExchange<kOrderNaN>(d, values[Network::table.comparators[kIndex].low],
                              values[Network::table.comparators[kIndex].high]),
   ...);
}

// Whether any lane of values[0 .. count) is NaN (never, for integers).
template <class D, class V>
HWY_INLINE bool anyNaN(D d, const V* values, std::size_t count) {
  if constexpr (std::is_floating_point_v<hn::TFromD<D>>) {
    auto nan = hn::IsNaN(values[0]);
    for (std::size_t i = 1; i < count; ++i) nan = hn::Or(nan, hn::IsNaN(values[i]));
    return !hn::AllFalse(d, nan);
  } else {
    return false;
  }
}

// The common windows (medians of 5, 3 x 3 and 5 x 5), wired at compile
// time so that every element stays in a register.
template <class T, std::size_t kCount, std::size_t kRank>
void selectFixed(const T* const* rows, const std::ptrdiff_t* shifts, T* out, std::size_t begin,
                 std::size_t end) {
  const hn::ScalableTag<T> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = begin;
  for (;;) {
    if (x + lanes > end) {
      if (x == end) break;
      x = end - lanes;
    }
    V values[kCount];
    for (std::size_t i = 0; i < kCount; ++i)
      values[i] = hn::LoadU(d, rows[i] + (static_cast<std::ptrdiff_t>(x) + shifts[i]));
    constexpr auto kIndices = std::make_index_sequence<FixedNetwork<kCount, kRank>::table.size>();
    if (anyNaN(d, values, kCount))
      runFixedNetwork<kCount, kRank, true>(d, values, kIndices);
    else
      runFixedNetwork<kCount, kRank, false>(d, values, kIndices);
    hn::StoreU(values[kRank], d, out + x);
    x += lanes;
  }
}

// The network over one vector per input, stored at lanesOf.
template <bool kOrderNaN, class D>
HWY_INLINE void runNetworkInMemory(D d, hn::TFromD<D>* lanesOf, const Comparator* network,
                                   std::size_t networkSize) {
  const std::size_t lanes = hn::Lanes(d);
  for (std::size_t c = 0; c < networkSize; ++c) {
    auto* const lowAt = lanesOf + network[c].low * lanes;
    auto* const highAt = lanesOf + network[c].high * lanes;
    auto a = hn::Load(d, lowAt);
    auto b = hn::Load(d, highAt);
    compareExchange<kOrderNaN>(d, a, b);
    hn::Store(a, d, lowAt);
    hn::Store(b, d, highAt);
  }
}

template <class T>
void selectTyped(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count,
                 const Comparator* network, std::size_t networkSize, std::size_t rank, T* out,
                 std::size_t begin, std::size_t end) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  if (end - begin < lanes) {
    T values[kMaxNetworkInputs];
    for (std::size_t x = begin; x < end; ++x) {
      for (std::size_t i = 0; i < count; ++i)
        values[i] = rows[i][static_cast<std::ptrdiff_t>(x) + shifts[i]];
      for (std::size_t c = 0; c < networkSize; ++c) {
        T& a = values[network[c].low];
        T& b = values[network[c].high];
        if (goesBefore(b, a)) {
          const T t = a;
          a = b;
          b = t;
        }
      }
      out[x] = values[rank];
    }
    return;
  }
  if (count == 5 && rank == 2) return selectFixed<T, 5, 2>(rows, shifts, out, begin, end);
  if (count == 9 && rank == 4) return selectFixed<T, 9, 4>(rows, shifts, out, begin, end);
  if (count == 25 && rank == 12) return selectFixed<T, 25, 12>(rows, shifts, out, begin, end);
  // One vector per network input, in memory: the network's wiring is only
  // known at run time.
  HWY_ALIGN T lanesOf[kMaxNetworkInputs * HWY_LANES(T)];
  std::size_t x = begin;
  for (;;) {
    if (x + lanes > end) {
      if (x == end) break;
      // The last vector may overlap pixels already done: it writes the same values.
      x = end - lanes;
    }
    auto nan = hn::FirstN(d, 0);  // no lane
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = hn::LoadU(d, rows[i] + (static_cast<std::ptrdiff_t>(x) + shifts[i]));
      if constexpr (std::is_floating_point_v<T>) nan = hn::Or(nan, hn::IsNaN(value));
      hn::Store(value, d, lanesOf + i * lanes);
    }
    if (hn::AllFalse(d, nan))
      runNetworkInMemory<false>(d, lanesOf, network, networkSize);
    else
      runNetworkInMemory<true>(d, lanesOf, network, networkSize);
    hn::StoreU(hn::Load(d, lanesOf + rank * lanes), d, out + x);
    x += lanes;
  }
}

// One entry point per element type, exported below.
#define ZVNEIGHBORHOOD_OPS_SELECT_ENTRY(name, T, text)                                        \
  void SelectInRows_##name(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count, \
                           const Comparator* network, std::size_t networkSize, std::size_t rank,  \
                           T* out, std::size_t begin, std::size_t end) {                      \
    selectTyped<T>(rows, shifts, count, network, networkSize, rank, out, begin, end);          \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_SELECT_ENTRY)
#undef ZVNEIGHBORHOOD_OPS_SELECT_ENTRY

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

#define ZVNEIGHBORHOOD_OPS_EXPORT_SELECT(name, T, text)                                       \
  HWY_EXPORT(SelectInRows_##name);                                                            \
  template <>                                                                                 \
  void selectInRows<T>(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count, \
                       const Comparator* network, std::size_t networkSize, std::size_t rank,  \
                       T* out, std::size_t begin, std::size_t end) {                          \
    HWY_DYNAMIC_DISPATCH(SelectInRows_##name)                                                 \
    (rows, shifts, count, network, networkSize, rank, out, begin, end);                       \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_EXPORT_SELECT)
#undef ZVNEIGHBORHOOD_OPS_EXPORT_SELECT

}  // namespace zvneighborhood::ops
#endif
