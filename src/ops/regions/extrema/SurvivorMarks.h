#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_SURVIVORMARKS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_SURVIVORMARKS_H

// The survivors of the regional extrema's first pass, the zeros of its
// flags (pixels without a neighbour beyond them; 1 marks those with one):
// their count, and a vector pass that marks those whose plateau is plainly
// none before the floods, which would each stop there one survivor at a
// time. Both run in blocks of a fixed length, which the compiler
// vectorizes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/Neighborhood.h"

namespace zvneighborhood::ops {

inline std::size_t countZeroFlags(const unsigned char* flags, std::size_t numPixels) {
  constexpr std::size_t kBlock = 64;
  std::size_t zeros = 0, start = 0;
  for (; start + kBlock <= numPixels; start += kBlock) {
    unsigned block = 0;
    for (std::size_t x = start; x < start + kBlock; ++x) block += flags[x] == 0;
    zeros += block;
  }
  for (; start < numPixels; ++start) zeros += flags[start] == 0;
  return zeros;
}

// Marks spoiled each survivor with an equal neighbour that has a neighbour
// beyond it, over the pixels whose neighbours (image + offset, the image
// column-major of sizes) all lie inside.
template <class T>
void markSurvivorsBesideSpoiled(const T* image, unsigned char* flags,
                                const std::vector<std::size_t>& sizes,
                                const std::vector<Neighborhood::Offsets>& offsets,
                                unsigned char spoiled, StopCheck& stop) {
  const std::size_t n = sizes.size();
  std::vector<std::size_t> reach(n, 0);
  std::vector<std::ptrdiff_t> steps;
  std::size_t numPixels = 1;
  for (std::size_t size : sizes) numPixels *= size;
  for (const Neighborhood::Offsets& offset : offsets) {
    std::ptrdiff_t step = 0, stride = 1;
    for (std::size_t k = 0; k < n; ++k) {
      reach[k] =
          std::max(reach[k], static_cast<std::size_t>(offset[k] < 0 ? -offset[k] : offset[k]));
      step += static_cast<std::ptrdiff_t>(offset[k]) * stride;
      stride *= static_cast<std::ptrdiff_t>(sizes[k]);
    }
    steps.push_back(step);
  }
  for (std::size_t k = 0; k < n; ++k)
    if (2 * reach[k] >= sizes[k]) return;
  constexpr std::size_t kBlock = 64;
  const std::size_t length = sizes[0];
  const std::size_t begin = reach[0], end = length - reach[0];
  if (end - begin < kBlock) return;
  const auto markBlock = [&](std::size_t first) {
    const T* const values = image + first;
    unsigned char* const marks = flags + first;
    unsigned char beside[kBlock] = {};
    for (const std::ptrdiff_t step : steps)
      for (std::size_t i = 0; i < kBlock; ++i) {
        const auto q = static_cast<std::ptrdiff_t>(i) + step;
        beside[i] |= static_cast<unsigned char>((values[q] == values[i]) & (marks[q] == 1));
      }
    // (arithmetic rather than a choice, which the compiler leaves scalar)
    for (std::size_t i = 0; i < kBlock; ++i)
      marks[i] = static_cast<unsigned char>(marks[i] | ((beside[i] & (marks[i] == 0)) * spoiled));
  };
  std::vector<std::size_t> at(n, 0);
  for (std::size_t first = 0; first < numPixels; first += length) {
    bool interior = true;
    for (std::size_t k = 1; k < n; ++k)
      interior = interior && at[k] >= reach[k] && at[k] + reach[k] < sizes[k];
    if (interior) {
      stop.checkpoint(length * steps.size() / kBlock + 1);
      std::size_t x = begin;
      for (; x + kBlock <= end; x += kBlock) markBlock(first + x);
      // The last block overlaps the one before: its pixels come out the same.
      if (x < end) markBlock(first + end - kBlock);
    }
    for (std::size_t k = 1; k < n; ++k) {
      if (++at[k] < sizes[k]) break;
      at[k] = 0;
    }
  }
}

}  // namespace zvneighborhood::ops

#endif
