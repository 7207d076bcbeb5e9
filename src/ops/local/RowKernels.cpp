// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported tables pick the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/local/RowKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <type_traits>

#include "src/ops/engine/FloatNarrowing-inl.h"
#include "src/ops/local/ExtremeOrder.h"
#include "src/ops/local/RowKernels.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Four vectors per step: each keeps its own chain of dependent operations,
// so that the latency of one chain hides behind the other three.
constexpr std::size_t kUnroll = 4;

template <class T>
T wrappingAdd(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return a + b;
  }
}

// Where term i reads pixel begin, for terms first to first + kTermBlock - 1:
// the loops then add one offset per access and read no shift.
constexpr std::size_t kTermBlock = 64;

template <class T>
struct TermBases {
  TermBases(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count,
            std::size_t begin) {
    for (std::size_t i = 0; i < count; ++i)
      bases[i] = rows[i] + (static_cast<std::ptrdiff_t>(begin) + shifts[i]);
  }
  const T* bases[kTermBlock];
};

template <class T, bool kMaximum, bool kAdd>
void extremeBlock(const T* const* rows, const std::ptrdiff_t* shifts, const T* addends,
                  std::size_t count, T* out, std::size_t begin, std::size_t end) {
  const hn::ScalableTag<T> d;
  const std::size_t lanes = hn::Lanes(d);
  const TermBases<T> terms(rows, shifts, count, begin);
  auto at = [&](std::size_t i, std::size_t x) { return terms.bases[i] + (x - begin); };
  auto term = [&](std::size_t i, std::size_t x) {
    auto v = hn::LoadU(d, at(i, x));
    if constexpr (kAdd) v = hn::Add(v, hn::Set(d, addends[i]));
    return v;
  };
  // best and a new term, under ExtremeOrder.h's order (NaN above every number).
  auto combine = [](auto best, auto term) {
    if constexpr (std::is_floating_point_v<T>) {
      const auto replaced = kMaximum ? hn::Or(hn::Lt(best, term), hn::IsNaN(term))
                                     : hn::Or(hn::Lt(term, best), hn::IsNaN(best));
      return hn::IfThenElse(replaced, term, best);
    } else if constexpr (kMaximum) {
      return hn::Max(best, term);
    } else {
      return hn::Min(best, term);
    }
  };
  if (end - begin < lanes) {
    for (std::size_t x = begin; x < end; ++x) {
      T best = kAdd ? wrappingAdd(*at(0, x), addends[0]) : *at(0, x);
      for (std::size_t i = 1; i < count; ++i) {
        const T value = kAdd ? wrappingAdd(*at(i, x), addends[i]) : *at(i, x);
        if (replacesExtreme<kMaximum>(value, best)) best = value;
      }
      out[x] = best;
    }
    return;
  }
  std::size_t x = begin;
  for (; x + kUnroll * lanes <= end; x += kUnroll * lanes) {
    auto a0 = term(0, x);
    auto a1 = term(0, x + lanes);
    auto a2 = term(0, x + 2 * lanes);
    auto a3 = term(0, x + 3 * lanes);
    for (std::size_t i = 1; i < count; ++i) {
      a0 = combine(a0, term(i, x));
      a1 = combine(a1, term(i, x + lanes));
      a2 = combine(a2, term(i, x + 2 * lanes));
      a3 = combine(a3, term(i, x + 3 * lanes));
    }
    hn::StoreU(a0, d, out + x);
    hn::StoreU(a1, d, out + x + lanes);
    hn::StoreU(a2, d, out + x + 2 * lanes);
    hn::StoreU(a3, d, out + x + 3 * lanes);
  }
  // The last vector may overlap pixels already done: it writes the same values.
  for (;;) {
    if (x + lanes > end) {
      if (x == end) break;
      x = end - lanes;
    }
    auto a = term(0, x);
    for (std::size_t i = 1; i < count; ++i) a = combine(a, term(i, x));
    hn::StoreU(a, d, out + x);
    x += lanes;
  }
}

// Terms in blocks of kTermBlock; each block after the first folds the
// previous result in as one more term.
template <class T, bool kMaximum, bool kAdd>
void extremeTyped(const T* const* rows, const std::ptrdiff_t* shifts, const T* addends,
                  std::size_t count, T* out, std::size_t begin, std::size_t end) {
  const std::size_t first = count < kTermBlock ? count : kTermBlock;
  extremeBlock<T, kMaximum, kAdd>(rows, shifts, addends, first, out, begin, end);
  const T* carried[kTermBlock];
  std::ptrdiff_t carriedShifts[kTermBlock];
  T carriedAddends[kTermBlock];
  for (std::size_t done = first; done < count;) {
    const std::size_t take = count - done < kTermBlock - 1 ? count - done : kTermBlock - 1;
    carried[0] = out;
    carriedShifts[0] = 0;
    carriedAddends[0] = T();
    for (std::size_t i = 0; i < take; ++i) {
      carried[i + 1] = rows[done + i];
      carriedShifts[i + 1] = shifts[done + i];
      if (kAdd) carriedAddends[i + 1] = addends[done + i];
    }
    extremeBlock<T, kMaximum, kAdd>(carried, carriedShifts, carriedAddends, take + 1, out, begin,
                                    end);
    done += take;
  }
}

template <class T>
void extremeDispatch(Extreme extreme, const T* const* rows, const std::ptrdiff_t* shifts,
                     const T* addends, std::size_t count, T* out, std::size_t begin,
                     std::size_t end) {
  if (extreme == Extreme::maximum) {
    if (addends != nullptr)
      extremeTyped<T, true, true>(rows, shifts, addends, count, out, begin, end);
    else
      extremeTyped<T, true, false>(rows, shifts, nullptr, count, out, begin, end);
  } else {
    if (addends != nullptr)
      extremeTyped<T, false, true>(rows, shifts, addends, count, out, begin, end);
    else
      extremeTyped<T, false, false>(rows, shifts, nullptr, count, out, begin, end);
  }
}

// One entry point per element type, exported below.
#define ZVNEIGHBORHOOD_OPS_EXTREME_ENTRY(name, T, text)                                     \
  void ExtremeOfRows_##name(Extreme extreme, const T* const* rows,                         \
                            const std::ptrdiff_t* shifts, const T* addends, std::size_t count, \
                            T* out, std::size_t begin, std::size_t end) {                   \
    extremeDispatch<T>(extreme, rows, shifts, addends, count, out, begin, end);             \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_EXTREME_ENTRY)
#undef ZVNEIGHBORHOOD_OPS_EXTREME_ENTRY

// Stores double sums as Out (float as a cast rounds them).
template <class Out, class D, class V>
void storeSums(D d, V sums, Out* out) {
  if constexpr (std::is_same_v<Out, float>) {
    hn::StoreU(narrowToFloat(d, sums), hn::Rebind<float, D>(), out);
  } else {
    hn::StoreU(sums, d, out);
  }
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// Lanes kShift to 7 of lo, then lanes 0 to kShift - 1 of hi: one valignq.
template <int kShift>
hn::Vec512<double> slideLanes(hn::Vec512<double> lo, hn::Vec512<double> hi) {
  if constexpr (kShift == 0) {
    return lo;
  } else {
    return hn::Vec512<double>{_mm512_castsi512_pd(
        _mm512_alignr_epi64(_mm512_castpd_si512(hi.raw), _mm512_castpd_si512(lo.raw), kShift))};
  }
}

// Where the run of terms from first ends: up to 8 terms that read one row
// at consecutive shifts.
inline std::size_t endOfRun(const double* const* rows, const std::ptrdiff_t* shifts,
                            std::size_t count, std::size_t first) {
  std::size_t end = first + 1;
  while (end < count && end - first < 8 && rows[end] == rows[first] &&
         shifts[end] == shifts[end - 1] + 1)
    ++end;
  return end;
}

// Shorter runs load each term: there the lane shifts cost more than the
// loads they save.
constexpr std::size_t kShortestSlidRun = 4;

// Whether most terms lie in runs long enough to slide.
inline bool slidingPays(const double* const* rows, const std::ptrdiff_t* shifts,
                        std::size_t count) {
  std::size_t slid = 0;
  for (std::size_t i = 0; i < count;) {
    const std::size_t end = endOfRun(rows, shifts, count, i);
    if (end - i >= kShortestSlidRun) slid += end - i;
    i = end;
  }
  return 2 * slid >= count;
}

// Loads, not additions, bound the sums: most footprints list each row's
// neighbors at consecutive shifts, and eight terms of such a run read one
// window of the row. So each chain's term comes from the window's vectors
// by a lane shift instead of a load of its own; the last chain, whose
// window would reach past the row, loads its terms.
template <class Out, bool kUnitWeights>
void weightedSumOfRuns(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, Out* out, std::size_t x) {
  const hn::Full512<double> d;
  constexpr std::size_t kLanes = 8;
  constexpr std::size_t kChains = 8;
  using V = hn::Vec512<double>;
  V sums[kChains];
  for (std::size_t c = 0; c < kChains; ++c) sums[c] = hn::Zero(d);
  V window[kChains];
  const double* at = nullptr;
  auto weighted = [&](std::size_t i, V value) {
    if constexpr (kUnitWeights) {
      return value;
    } else {
      return hn::Mul(hn::Set(d, weights[i]), value);
    }
  };
  auto addShifted = [&](auto shift, std::size_t i) {
    constexpr int kShift = decltype(shift)::value;
    for (std::size_t c = 0; c + 1 < kChains; ++c)
      sums[c] = hn::Add(sums[c], weighted(i, slideLanes<kShift>(window[c], window[c + 1])));
    sums[kChains - 1] =
        hn::Add(sums[kChains - 1], weighted(i, hn::LoadU(d, at + (kChains - 1) * kLanes + kShift)));
  };
  for (std::size_t i = 0; i < count;) {
    const std::size_t runEnd = endOfRun(rows, shifts, count, i);
    at = rows[i] + (static_cast<std::ptrdiff_t>(x) + shifts[i]);
    if (runEnd - i < kShortestSlidRun) {
      for (; i < runEnd; ++i, ++at)
        for (std::size_t c = 0; c < kChains; ++c)
          sums[c] = hn::Add(sums[c], weighted(i, hn::LoadU(d, at + c * kLanes)));
      continue;
    }
    for (std::size_t c = 0; c < kChains; ++c) window[c] = hn::LoadU(d, at + c * kLanes);
    for (std::size_t k = 0; k < runEnd - i; ++k) {
      switch (k) {
        case 0: addShifted(std::integral_constant<int, 0>(), i); break;
        case 1: addShifted(std::integral_constant<int, 1>(), i + 1); break;
        case 2: addShifted(std::integral_constant<int, 2>(), i + 2); break;
        case 3: addShifted(std::integral_constant<int, 3>(), i + 3); break;
        case 4: addShifted(std::integral_constant<int, 4>(), i + 4); break;
        case 5: addShifted(std::integral_constant<int, 5>(), i + 5); break;
        case 6: addShifted(std::integral_constant<int, 6>(), i + 6); break;
        default: addShifted(std::integral_constant<int, 7>(), i + 7); break;
      }
    }
    i = runEnd;
  }
  for (std::size_t c = 0; c < kChains; ++c) storeSums(d, sums[c], out + x + c * kLanes);
}
#endif

template <class Out, bool kUnitWeights>
void weightedSumTyped(const double* const* rows, const std::ptrdiff_t* shifts,
                      const double* weights, std::size_t count, Out* out, std::size_t begin,
                      std::size_t end) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  // Term i's source at pixel x; the vector loops then reach their lanes by
  // constant displacements from it.
  auto source = [&](std::size_t i, std::size_t x) {
    return rows[i] + (static_cast<std::ptrdiff_t>(x) + shifts[i]);
  };
  auto term = [&](std::size_t i, const double* at) {
    const auto value = hn::LoadU(d, at);
    if constexpr (kUnitWeights) {
      return value;
    } else {
      return hn::Mul(hn::Set(d, weights[i]), value);
    }
  };
  // Each sum is one chain of dependent additions, in neighbor order; many
  // chains side by side keep the adders busy through their latency and
  // spread each term's address over many additions. 512-bit targets have
  // the registers for twice as many.
  constexpr std::size_t kChains = HWY_MAX_BYTES >= 64 ? 16 : 8;
  std::size_t x = begin;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  if (slidingPays(rows, shifts, count))
    for (; x + 64 <= end; x += 64)
      weightedSumOfRuns<Out, kUnitWeights>(rows, shifts, weights, count, out, x);
#endif
  for (; x + kChains * lanes <= end; x += kChains * lanes) {
    decltype(hn::Zero(d)) sums[kChains];
    for (std::size_t c = 0; c < kChains; ++c) sums[c] = hn::Zero(d);
    for (std::size_t i = 0; i < count; ++i) {
      const double* const at = source(i, x);
      for (std::size_t c = 0; c < kChains; ++c) sums[c] = hn::Add(sums[c], term(i, at + c * lanes));
    }
    for (std::size_t c = 0; c < kChains; ++c) storeSums(d, sums[c], out + x + c * lanes);
  }
  for (; x + lanes <= end; x += lanes) {
    auto a = hn::Zero(d);
    for (std::size_t i = 0; i < count; ++i) a = hn::Add(a, term(i, source(i, x)));
    storeSums(d, a, out + x);
  }
  for (; x < end; ++x) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double value = *source(i, x);
      sum += kUnitWeights ? value : weights[i] * value;
    }
    out[x] = static_cast<Out>(sum);
  }
}

template <class Out>
void weightedSumDispatch(const double* const* rows, const std::ptrdiff_t* shifts,
                         const double* weights, std::size_t count, Out* out, std::size_t begin,
                         std::size_t end) {
  if (weights == nullptr)
    weightedSumTyped<Out, true>(rows, shifts, weights, count, out, begin, end);
  else
    weightedSumTyped<Out, false>(rows, shifts, weights, count, out, begin, end);
}

void WeightedSumOfRows(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, double* out, std::size_t begin,
                       std::size_t end) {
  weightedSumDispatch(rows, shifts, weights, count, out, begin, end);
}

void WeightedSumOfRowsToFloat(const double* const* rows, const std::ptrdiff_t* shifts,
                              const double* weights, std::size_t count, float* out,
                              std::size_t begin, std::size_t end) {
  weightedSumDispatch(rows, shifts, weights, count, out, begin, end);
}

void WidenFloatRow(const float* source, double* destination, std::size_t n) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<float, decltype(d)> f;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = 0;
  for (; x + lanes <= n; x += lanes)
    hn::StoreU(hn::PromoteTo(d, hn::LoadU(f, source + x)), d, destination + x);
  for (; x < n; ++x) destination[x] = static_cast<double>(source[x]);
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

#define ZVNEIGHBORHOOD_OPS_EXPORT_EXTREME(name, T, text)                                     \
  HWY_EXPORT(ExtremeOfRows_##name);                                                          \
  template <>                                                                                \
  void extremeOfRows<T>(Extreme extreme, const T* const* rows, const std::ptrdiff_t* shifts, \
                        const T* addends, std::size_t count, T* out, std::size_t begin,      \
                        std::size_t end) {                                                   \
    HWY_DYNAMIC_DISPATCH(ExtremeOfRows_##name)(extreme, rows, shifts, addends, count, out,   \
                                               begin, end);                                  \
  }
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_EXPORT_EXTREME)
#undef ZVNEIGHBORHOOD_OPS_EXPORT_EXTREME
HWY_EXPORT(WeightedSumOfRows);
HWY_EXPORT(WeightedSumOfRowsToFloat);
HWY_EXPORT(WidenFloatRow);

void widenFloatRow(const float* source, double* destination, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(WidenFloatRow)(source, destination, n);
}

void weightedSumOfRows(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, double* out, std::size_t begin,
                       std::size_t end) {
  HWY_DYNAMIC_DISPATCH(WeightedSumOfRows)(rows, shifts, weights, count, out, begin, end);
}

void weightedSumOfRows(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, float* out, std::size_t begin,
                       std::size_t end) {
  HWY_DYNAMIC_DISPATCH(WeightedSumOfRowsToFloat)(rows, shifts, weights, count, out, begin, end);
}

}  // namespace zvneighborhood::ops
#endif
