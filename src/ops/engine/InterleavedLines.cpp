// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported table picks the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/engine/InterleavedLines.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "src/ops/engine/InterleavedLines.h"

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr std::size_t kLines = 16;

#if HWY_TARGET != HWY_SCALAR
// One step of the transposition of sixteen vectors read as one flat array
// of 16 * lanes elements: each element moves from flat position p to the
// one whose bits are p's rotated right by one (the even elements of each
// pair of vectors to the first half, the odd ones to the second). With
// lanes = 2^k, k steps take line b's pixel x (at b * lanes + x) to
// x * 16 + b, and four steps bring that back.
template <class D, class V>
void rotateRight(D d, V (&rows)[kLines]) {
  V next[kLines];
  for (std::size_t i = 0; i < kLines / 2; ++i) {
    next[i] = hn::ConcatEven(d, rows[2 * i + 1], rows[2 * i]);
    next[i + kLines / 2] = hn::ConcatOdd(d, rows[2 * i + 1], rows[2 * i]);
  }
  for (std::size_t i = 0; i < kLines; ++i) rows[i] = next[i];
}

template <class D, class V>
void rotateRight(D d, V (&rows)[kLines], std::size_t steps) {
  for (std::size_t s = 0; s < steps; ++s) rotateRight(d, rows);
}

std::size_t log2Of(std::size_t lanes) {
  std::size_t steps = 0;
  while ((std::size_t{1} << steps) < lanes) ++steps;
  return steps;
}
#endif

// Lines of Pixel into a buffer of Buffer: load(d, p) reads a vector of
// Buffer lanes from pixels at p, lanes pixels at a time, then the rest.
template <class Pixel, class Buffer, class Load>
void interleave(const Pixel* source, std::ptrdiff_t lineStride, std::size_t length,
                Buffer* line, Load&& load) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<Buffer> d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t steps = log2Of(lanes);
  using V = hn::Vec<decltype(d)>;
  for (; x + lanes <= length; x += lanes) {
    V rows[kLines];
    for (std::size_t b = 0; b < kLines; ++b)
      rows[b] = load(d, source + static_cast<std::ptrdiff_t>(b) * lineStride + x);
    rotateRight(d, rows, steps);
    for (std::size_t b = 0; b < kLines; ++b) hn::StoreU(rows[b], d, line + x * kLines + b * lanes);
  }
#else
  (void)load;  // one lane: the loop below does it all
#endif
  for (; x < length; ++x)
    for (std::size_t b = 0; b < kLines; ++b)
      line[x * kLines + b] = static_cast<Buffer>(source[static_cast<std::ptrdiff_t>(b) * lineStride + static_cast<std::ptrdiff_t>(x)]);
}

// The way back: store(d, v, p) writes a vector of Buffer lanes as pixels at p.
template <class Pixel, class Buffer, class Store>
void deinterleave(const Buffer* line, std::size_t length, Pixel* target,
                  std::ptrdiff_t lineStride, Store&& store) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<Buffer> d;
  const std::size_t lanes = hn::Lanes(d);
  using V = hn::Vec<decltype(d)>;
  for (; x + lanes <= length; x += lanes) {
    V rows[kLines];
    for (std::size_t b = 0; b < kLines; ++b) rows[b] = hn::LoadU(d, line + x * kLines + b * lanes);
    rotateRight(d, rows, 4);
    for (std::size_t b = 0; b < kLines; ++b)
      store(d, rows[b], target + static_cast<std::ptrdiff_t>(b) * lineStride + x);
  }
#else
  (void)store;
#endif
  for (; x < length; ++x)
    for (std::size_t b = 0; b < kLines; ++b)
      target[static_cast<std::ptrdiff_t>(b) * lineStride + static_cast<std::ptrdiff_t>(x)] =
          static_cast<Pixel>(line[x * kLines + b]);
}

void InterleaveFloats(const float* source, std::ptrdiff_t lineStride, std::size_t length,
                      double* line) {
  interleave(source, lineStride, length, line, [](auto d, const float* p) {
    return hn::PromoteTo(d, hn::LoadU(hn::Rebind<float, decltype(d)>(), p));
  });
}

void InterleaveBytes(const std::uint8_t* source, std::ptrdiff_t lineStride, std::size_t length,
                     std::uint8_t* line) {
  interleave(source, lineStride, length, line,
             [](auto d, const std::uint8_t* p) { return hn::LoadU(d, p); });
}

void DeinterleaveFloats(const double* line, std::size_t length, float* target,
                        std::ptrdiff_t lineStride) {
  deinterleave(line, length, target, lineStride, [](auto d, auto v, float* p) {
    const hn::Rebind<float, decltype(d)> df;
    hn::StoreU(hn::DemoteTo(df, v), df, p);
  });
}

void DeinterleaveBytes(const std::uint8_t* line, std::size_t length, std::uint8_t* target,
                       std::ptrdiff_t lineStride) {
  deinterleave(line, length, target, lineStride,
               [](auto d, auto v, std::uint8_t* p) { hn::StoreU(v, d, p); });
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

HWY_EXPORT(InterleaveFloats);
HWY_EXPORT(InterleaveBytes);
HWY_EXPORT(DeinterleaveFloats);
HWY_EXPORT(DeinterleaveBytes);

void interleaveLines(const float* source, std::ptrdiff_t lineStride, std::size_t length,
                     double* line) {
  HWY_DYNAMIC_DISPATCH(InterleaveFloats)(source, lineStride, length, line);
}

void interleaveLines(const std::uint8_t* source, std::ptrdiff_t lineStride, std::size_t length,
                     std::uint8_t* line) {
  HWY_DYNAMIC_DISPATCH(InterleaveBytes)(source, lineStride, length, line);
}

void deinterleaveLines(const double* line, std::size_t length, float* target,
                       std::ptrdiff_t lineStride) {
  HWY_DYNAMIC_DISPATCH(DeinterleaveFloats)(line, length, target, lineStride);
}

void deinterleaveLines(const std::uint8_t* line, std::size_t length, std::uint8_t* target,
                       std::ptrdiff_t lineStride) {
  HWY_DYNAMIC_DISPATCH(DeinterleaveBytes)(line, length, target, lineStride);
}

}  // namespace zvneighborhood::ops
#endif
