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

template <class D, class V>
HWY_INLINE void compareExchange(D, V& a, V& b) {
  if constexpr (std::is_floating_point_v<hn::TFromD<D>>) {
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

template <std::size_t kCount, std::size_t kRank, class D, class V, std::size_t... kIndex>
HWY_INLINE void runFixedNetwork(D d, V* values, std::index_sequence<kIndex...>) {
  using Network = FixedNetwork<kCount, kRank>;
  (compareExchange(d, values[Network::table.comparators[kIndex].low],
                   values[Network::table.comparators[kIndex].high]),
   ...);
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
    runFixedNetwork<kCount, kRank>(
        d, values, std::make_index_sequence<FixedNetwork<kCount, kRank>::table.size>());
    hn::StoreU(values[kRank], d, out + x);
    x += lanes;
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
    for (std::size_t i = 0; i < count; ++i)
      hn::Store(hn::LoadU(d, rows[i] + (static_cast<std::ptrdiff_t>(x) + shifts[i])), d,
                lanesOf + i * lanes);
    for (std::size_t c = 0; c < networkSize; ++c) {
      T* const lowAt = lanesOf + network[c].low * lanes;
      T* const highAt = lanesOf + network[c].high * lanes;
      const auto a = hn::Load(d, lowAt);
      const auto b = hn::Load(d, highAt);
      if constexpr (std::is_floating_point_v<T>) {
        const auto swap = hn::Or(hn::Lt(b, a), hn::IsNaN(a));
        hn::Store(hn::IfThenElse(swap, b, a), d, lowAt);
        hn::Store(hn::IfThenElse(swap, a, b), d, highAt);
      } else {
        hn::Store(hn::Min(a, b), d, lowAt);
        hn::Store(hn::Max(a, b), d, highAt);
      }
    }
    hn::StoreU(hn::Load(d, lanesOf + rank * lanes), d, out + x);
    x += lanes;
  }
}

template <class T>
void selectAs(const void* const* rows, const std::ptrdiff_t* shifts, std::size_t count,
              const Comparator* network, std::size_t networkSize, std::size_t rank, void* out,
              std::size_t begin, std::size_t end) {
  selectTyped<T>(reinterpret_cast<const T* const*>(rows), shifts, count, network, networkSize, rank,
                 static_cast<T*>(out), begin, end);
}

void SelectInRows(ElementType type, const void* const* rows, const std::ptrdiff_t* shifts,
                  std::size_t count, const Comparator* network, std::size_t networkSize,
                  std::size_t rank, void* out, std::size_t begin, std::size_t end) {
  switch (type) {
    case ElementType::boolean:
    case ElementType::uint8:
      return selectAs<std::uint8_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                    end);
    case ElementType::int8:
      return selectAs<std::int8_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                   end);
    case ElementType::int16:
      return selectAs<std::int16_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                    end);
    case ElementType::uint16:
      return selectAs<std::uint16_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                     end);
    case ElementType::int32:
      return selectAs<std::int32_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                    end);
    case ElementType::uint32:
      return selectAs<std::uint32_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                     end);
    case ElementType::int64:
      return selectAs<std::int64_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                    end);
    case ElementType::uint64:
      return selectAs<std::uint64_t>(rows, shifts, count, network, networkSize, rank, out, begin,
                                     end);
    case ElementType::float32:
      return selectAs<float>(rows, shifts, count, network, networkSize, rank, out, begin, end);
    case ElementType::float64:
      return selectAs<double>(rows, shifts, count, network, networkSize, rank, out, begin, end);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

HWY_EXPORT(SelectInRows);

void selectInRows(ElementType type, const void* const* rows, const std::ptrdiff_t* shifts,
                  std::size_t count, const Comparator* network, std::size_t networkSize,
                  std::size_t rank, void* out, std::size_t begin, std::size_t end) {
  HWY_DYNAMIC_DISPATCH(SelectInRows)
  (type, rows, shifts, count, network, networkSize, rank, out, begin, end);
}

}  // namespace zvneighborhood::ops
#endif
