// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/engine/LineCopies.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "src/ops/engine/FloatNarrowing-inl.h"
#include "src/ops/engine/LineCopies.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr std::size_t kLines = 16;
// How far ahead of its loads a transposition asks for a line's bytes.
constexpr std::size_t kAhead = 512;
// And how many rows ahead a copy of rows asks for a row.
constexpr std::size_t kRowsAhead = 8;

// A vector of Buffer lanes from pixels at p, and one written as pixels at p.
template <class D>
hn::Vec<D> loadPixels(D d, const hn::TFromD<D>* p) {
  return hn::LoadU(d, p);
}
template <class D, class Pixel, hwy::EnableIf<!hwy::IsSame<Pixel, hn::TFromD<D>>()>* = nullptr>
hn::Vec<D> loadPixels(D d, const Pixel* p) {
  return hn::PromoteTo(d, hn::LoadU(hn::Rebind<Pixel, D>(), p));
}
template <class D>
void storePixels(D d, hn::Vec<D> v, hn::TFromD<D>* p) {
  hn::StoreU(v, d, p);
}
template <class D, class Pixel, hwy::EnableIf<!hwy::IsSame<Pixel, hn::TFromD<D>>()>* = nullptr>
void storePixels(D d, hn::Vec<D> v, Pixel* p) {
  static_assert(hwy::IsSame<Pixel, float>(), "only doubles narrow, to float");
  hn::StoreU(narrowToFloat(d, v), hn::Rebind<Pixel, D>(), p);
}

#if HWY_TARGET != HWY_SCALAR
// One step of the transposition of sixteen vectors read as one flat array
// of 16 * lanes elements: each element moves from flat position p to the
// one whose bits are p's rotated right by one (the even elements of each
// pair of vectors to the first half, the odd ones to the second). With
// lanes = 2^k, k steps take line b's pixel x (at b * lanes + x) to
// x * 16 + b, and four steps bring that back.
// Unrolled whole, so that the sixteen vectors stay in registers.
template <std::size_t kSteps, class D, class V>
void rotateRight(D d, V (&rows)[kLines]) {
  HWY_UNROLL(8)
  for (std::size_t s = 0; s < kSteps; ++s) {
    V next[kLines];
    HWY_UNROLL(8)
    for (std::size_t i = 0; i < kLines / 2; ++i) {
      next[i] = hn::ConcatEven(d, rows[2 * i + 1], rows[2 * i]);
      next[i + kLines / 2] = hn::ConcatOdd(d, rows[2 * i + 1], rows[2 * i]);
    }
    HWY_UNROLL(16)
    for (std::size_t i = 0; i < kLines; ++i) rows[i] = next[i];
  }
}

constexpr std::size_t log2Of(std::size_t lanes) {
  std::size_t steps = 0;
  while ((std::size_t{1} << steps) < lanes) ++steps;
  return steps;
}
#endif

template <class Pixel, class Buffer>
void transposeIn(const Pixel* source, std::ptrdiff_t lineStride, std::size_t length,
                 Buffer* line) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<Buffer> d;
  // The steps are counted at compile time: vectors of a length known then
  // (all of x86's), else the element loop below.
  const std::size_t lanes = hn::Lanes(d) == hn::MaxLanes(d) ? hn::Lanes(d) : length + 1;
  using V = hn::Vec<decltype(d)>;
  for (; x + lanes <= length; x += lanes) {
    V rows[kLines];
    const bool ahead = x + kAhead / sizeof(Pixel) < length;
    for (std::size_t b = 0; b < kLines; ++b) {
      const Pixel* const pixels = source + static_cast<std::ptrdiff_t>(b) * lineStride + x;
      // Sixteen streams at once outrun the hardware's prefetching.
      if (ahead) hwy::Prefetch(pixels + kAhead / sizeof(Pixel));
      rows[b] = loadPixels(d, pixels);
    }
    rotateRight<log2Of(hn::MaxLanes(decltype(d)()))>(d, rows);
    for (std::size_t b = 0; b < kLines; ++b) hn::StoreU(rows[b], d, line + x * kLines + b * lanes);
  }
#endif
  for (; x < length; ++x)
    for (std::size_t b = 0; b < kLines; ++b)
      line[x * kLines + b] = static_cast<Buffer>(
          source[static_cast<std::ptrdiff_t>(b) * lineStride + static_cast<std::ptrdiff_t>(x)]);
}

template <class Pixel, class Buffer>
void transposeOut(const Buffer* line, std::size_t length, Pixel* target,
                  std::ptrdiff_t lineStride) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<Buffer> d;
  const std::size_t lanes = hn::Lanes(d);
  using V = hn::Vec<decltype(d)>;
  for (; x + lanes <= length; x += lanes) {
    V rows[kLines];
    for (std::size_t b = 0; b < kLines; ++b) rows[b] = hn::LoadU(d, line + x * kLines + b * lanes);
    rotateRight<4>(d, rows);
    for (std::size_t b = 0; b < kLines; ++b)
      storePixels(d, rows[b], target + static_cast<std::ptrdiff_t>(b) * lineStride + x);
  }
#endif
  for (; x < length; ++x)
    for (std::size_t b = 0; b < kLines; ++b)
      target[static_cast<std::ptrdiff_t>(b) * lineStride + static_cast<std::ptrdiff_t>(x)] =
          static_cast<Pixel>(line[x * kLines + b]);
}

template <class Pixel, class Buffer>
void rowsIn(const Pixel* source, std::ptrdiff_t rowStride, std::size_t length, Buffer* line) {
  const hn::CappedTag<Buffer, kLines> d;
  const std::size_t lanes = hn::Lanes(d);
  for (std::size_t x = 0; x < length; ++x) {
    const Pixel* const row = source + static_cast<std::ptrdiff_t>(x) * rowStride;
    // Rows far apart: each a line of cache the hardware would not fetch ahead.
    if (x + kRowsAhead < length)
      hwy::Prefetch(row + static_cast<std::ptrdiff_t>(kRowsAhead) * rowStride);
    for (std::size_t b = 0; b < kLines; b += lanes)
      hn::StoreU(loadPixels(d, row + b), d, line + x * kLines + b);
  }
}

template <class Pixel, class Buffer>
void rowsOut(const Buffer* line, std::size_t length, Pixel* target, std::ptrdiff_t rowStride) {
  const hn::CappedTag<Buffer, kLines> d;
  const std::size_t lanes = hn::Lanes(d);
  for (std::size_t x = 0; x < length; ++x) {
    Pixel* const row = target + static_cast<std::ptrdiff_t>(x) * rowStride;
    for (std::size_t b = 0; b < kLines; b += lanes)
      storePixels(d, hn::LoadU(d, line + x * kLines + b), row + b);
  }
}

// The four interleaving copies of Pixel lines in Buffer buffers, for a name.
#define ZVNEIGHBORHOOD_LINE_COPIES(Name, Pixel, Buffer)                                        \
  void InterleaveLinesOf_##Name(const Pixel* source, std::ptrdiff_t lineStride,              \
                               std::size_t length, Buffer* line) {                           \
    transposeIn(source, lineStride, length, line);                                           \
  }                                                                                          \
  void DeinterleaveLinesOf_##Name(const Buffer* line, std::size_t length, Pixel* target,      \
                                 std::ptrdiff_t lineStride) {                                \
    transposeOut(line, length, target, lineStride);                                          \
  }                                                                                          \
  void InterleaveRowsOf_##Name(const Pixel* source, std::ptrdiff_t rowStride,                \
                              std::size_t length, Buffer* line) {                            \
    rowsIn(source, rowStride, length, line);                                                 \
  }                                                                                          \
  void DeinterleaveRowsOf_##Name(const Buffer* line, std::size_t length, Pixel* target,       \
                                std::ptrdiff_t rowStride) {                                  \
    rowsOut(line, length, target, rowStride);                                                \
  }
ZVNEIGHBORHOOD_LINE_COPIES(floatsToDoubles, float, double)
#define ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES(name, T, text) ZVNEIGHBORHOOD_LINE_COPIES(name, T, T)
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES)
#undef ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES
#undef ZVNEIGHBORHOOD_LINE_COPIES

void WidenLine(const float* source, std::size_t length, double* line) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = 0;
  for (; x + lanes <= length; x += lanes) hn::StoreU(loadPixels(d, source + x), d, line + x);
  for (; x < length; ++x) line[x] = static_cast<double>(source[x]);
}

void NarrowLine(const double* line, std::size_t length, float* target) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t x = 0;
  for (; x + lanes <= length; x += lanes) storePixels(d, hn::LoadU(d, line + x), target + x);
  for (; x < length; ++x) target[x] = static_cast<float>(line[x]);
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

// The exported tables and the calls through them, for a name.
#define ZVNEIGHBORHOOD_LINE_COPIES(Name, Pixel, Buffer)                                        \
  HWY_EXPORT(InterleaveLinesOf_##Name);                                                       \
  HWY_EXPORT(DeinterleaveLinesOf_##Name);                                                     \
  HWY_EXPORT(InterleaveRowsOf_##Name);                                                        \
  HWY_EXPORT(DeinterleaveRowsOf_##Name);                                                      \
  void interleaveLines(const Pixel* source, std::ptrdiff_t lineStride, std::size_t length,  \
                       Buffer* line) {                                                       \
    HWY_DYNAMIC_DISPATCH(InterleaveLinesOf_##Name)(source, lineStride, length, line);         \
  }                                                                                          \
  void deinterleaveLines(const Buffer* line, std::size_t length, Pixel* target,              \
                         std::ptrdiff_t lineStride) {                                        \
    HWY_DYNAMIC_DISPATCH(DeinterleaveLinesOf_##Name)(line, length, target, lineStride);       \
  }                                                                                          \
  void interleaveRows(const Pixel* source, std::ptrdiff_t rowStride, std::size_t length,    \
                      Buffer* line) {                                                        \
    HWY_DYNAMIC_DISPATCH(InterleaveRowsOf_##Name)(source, rowStride, length, line);           \
  }                                                                                          \
  void deinterleaveRows(const Buffer* line, std::size_t length, Pixel* target,               \
                        std::ptrdiff_t rowStride) {                                          \
    HWY_DYNAMIC_DISPATCH(DeinterleaveRowsOf_##Name)(line, length, target, rowStride);         \
  }
ZVNEIGHBORHOOD_LINE_COPIES(floatsToDoubles, float, double)
#define ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES(name, T, text) ZVNEIGHBORHOOD_LINE_COPIES(name, T, T)
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES)
#undef ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES
#undef ZVNEIGHBORHOOD_LINE_COPIES

HWY_EXPORT(WidenLine);
HWY_EXPORT(NarrowLine);

void widenLine(const float* source, std::size_t length, double* line) {
  HWY_DYNAMIC_DISPATCH(WidenLine)(source, length, line);
}
void narrowLine(const double* line, std::size_t length, float* target) {
  HWY_DYNAMIC_DISPATCH(NarrowLine)(line, length, target);
}

}  // namespace zvneighborhood::ops
#endif
