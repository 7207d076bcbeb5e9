// Highway compiles this file once per target (foreach_target.h includes it
// again for each); the exported tables pick the best target at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "src/ops/regions/measure/RunScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "src/ops/regions/measure/RunScan.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace zvneighborhood::ops {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Four vectors a step, their differences from the value joined, so that one
// branch covers them; then vector by vector to the first that differs.
template <class U>
std::size_t runEndOf(const U* row, std::size_t begin, std::size_t length, U value) {
  const hn::ScalableTag<U> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto pattern = hn::Set(d, value);
  std::size_t x = begin;
  for (; x + 4 * lanes <= length; x += 4 * lanes) {
    const auto differs = hn::Or(hn::Or(hn::Xor(hn::LoadU(d, row + x), pattern),
                                       hn::Xor(hn::LoadU(d, row + x + lanes), pattern)),
                                hn::Or(hn::Xor(hn::LoadU(d, row + x + 2 * lanes), pattern),
                                       hn::Xor(hn::LoadU(d, row + x + 3 * lanes), pattern)));
    if (!hn::AllTrue(d, hn::Eq(differs, hn::Zero(d)))) break;
  }
  for (; x + lanes <= length; x += lanes) {
    const intptr_t first = hn::FindFirstTrue(d, hn::Ne(hn::LoadU(d, row + x), pattern));
    if (first >= 0) return x + static_cast<std::size_t>(first);
  }
  for (; x < length; ++x)
    if (row[x] != value) return x;
  return length;
}

constexpr std::size_t kLineBytes = 64;

// Stores value over row[begin] to row[end - 1], vector by vector; the whole
// cache lines of a run of kStreamedRunBytes or more streamed past the caches
// (a fresh output's lines are then not read before they are written, a
// third of a mapping's memory traffic), fenced by FlushFills.
template <class U>
void fillRunOf(U* row, std::size_t begin, std::size_t end, U value) {
  const hn::ScalableTag<U> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto pattern = hn::Set(d, value);
  std::size_t x = begin;
  constexpr std::size_t kPerLine = kLineBytes / sizeof(U);
  if ((end - begin) * sizeof(U) >= kStreamedRunBytes && kPerLine % lanes == 0) {
    const std::size_t misplaced = reinterpret_cast<std::uintptr_t>(row + begin) % kLineBytes / sizeof(U);
    const std::size_t lineStart = begin + (kPerLine - misplaced) % kPerLine;
    const std::size_t lineEnd = lineStart + (end - lineStart) / kPerLine * kPerLine;
    for (; x < lineStart; ++x) row[x] = value;
    for (; x < lineEnd; x += lanes) hn::Stream(pattern, d, row + x);
  }
  for (; x + lanes <= end; x += lanes) hn::StoreU(pattern, d, row + x);
  for (; x < end; ++x) row[x] = value;
}

void FillRun8(std::uint8_t* row, std::size_t begin, std::size_t end, std::uint8_t value) {
  fillRunOf(row, begin, end, value);
}
void FillRun16(std::uint16_t* row, std::size_t begin, std::size_t end, std::uint16_t value) {
  fillRunOf(row, begin, end, value);
}
void FillRun32(std::uint32_t* row, std::size_t begin, std::size_t end, std::uint32_t value) {
  fillRunOf(row, begin, end, value);
}
void FillRun64(std::uint64_t* row, std::size_t begin, std::size_t end, std::uint64_t value) {
  fillRunOf(row, begin, end, value);
}

std::size_t RunEnd8(const std::uint8_t* row, std::size_t begin, std::size_t length, std::uint8_t value) {
  return runEndOf(row, begin, length, value);
}
std::size_t RunEnd16(const std::uint16_t* row, std::size_t begin, std::size_t length, std::uint16_t value) {
  return runEndOf(row, begin, length, value);
}
std::size_t RunEnd32(const std::uint32_t* row, std::size_t begin, std::size_t length, std::uint32_t value) {
  return runEndOf(row, begin, length, value);
}
std::size_t RunEnd64(const std::uint64_t* row, std::size_t begin, std::size_t length, std::uint64_t value) {
  return runEndOf(row, begin, length, value);
}

}  // namespace HWY_NAMESPACE
}  // namespace zvneighborhood::ops
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zvneighborhood::ops {

HWY_EXPORT(RunEnd8);
HWY_EXPORT(RunEnd16);
HWY_EXPORT(RunEnd32);
HWY_EXPORT(RunEnd64);
HWY_EXPORT(FillRun8);
HWY_EXPORT(FillRun16);
HWY_EXPORT(FillRun32);
HWY_EXPORT(FillRun64);

void flushRunFills() { hwy::FlushStream(); }

void fillRun(std::uint8_t* row, std::size_t begin, std::size_t end, std::uint8_t value) {
  HWY_DYNAMIC_DISPATCH(FillRun8)(row, begin, end, value);
}
void fillRun(std::uint16_t* row, std::size_t begin, std::size_t end, std::uint16_t value) {
  HWY_DYNAMIC_DISPATCH(FillRun16)(row, begin, end, value);
}
void fillRun(std::uint32_t* row, std::size_t begin, std::size_t end, std::uint32_t value) {
  HWY_DYNAMIC_DISPATCH(FillRun32)(row, begin, end, value);
}
void fillRun(std::uint64_t* row, std::size_t begin, std::size_t end, std::uint64_t value) {
  HWY_DYNAMIC_DISPATCH(FillRun64)(row, begin, end, value);
}

std::size_t equalRunEnd(const std::uint8_t* row, std::size_t begin, std::size_t length, std::uint8_t value) {
  return HWY_DYNAMIC_DISPATCH(RunEnd8)(row, begin, length, value);
}
std::size_t equalRunEnd(const std::uint16_t* row, std::size_t begin, std::size_t length, std::uint16_t value) {
  return HWY_DYNAMIC_DISPATCH(RunEnd16)(row, begin, length, value);
}
std::size_t equalRunEnd(const std::uint32_t* row, std::size_t begin, std::size_t length, std::uint32_t value) {
  return HWY_DYNAMIC_DISPATCH(RunEnd32)(row, begin, length, value);
}
std::size_t equalRunEnd(const std::uint64_t* row, std::size_t begin, std::size_t length, std::uint64_t value) {
  return HWY_DYNAMIC_DISPATCH(RunEnd64)(row, begin, length, value);
}

}  // namespace zvneighborhood::ops
#endif
