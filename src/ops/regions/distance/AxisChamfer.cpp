#include "src/ops/regions/distance/AxisChamfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace zvneighborhood::ops::distance {
namespace {

// Above every distance an int32 image can hold a neighbor + 1 of.
constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max() - 1;
// Elements of a row swept at a time: a few KiB, times the rows of a
// dimension, stays in the second-level cache.
constexpr std::size_t kColumns = 1024;
constexpr std::size_t kLines = 8;

}  // namespace

bool isAxisMetric(const Footprint& metric) {
  const std::size_t numDims = metric.numDims();
  std::set<Neighborhood::Offsets> expected;
  for (std::size_t k = 0; k < numDims; ++k)
    for (const std::int64_t step : {-1, 1}) {
      Neighborhood::Offsets offsets(numDims, 0);
      offsets[k] = step;
      expected.insert(offsets);
    }
  std::set<Neighborhood::Offsets> found;
  for (const Neighborhood::Offsets& offsets : metric.offsets())
    if (std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; }))
      found.insert(offsets);
  return found == expected;
}

void axisChamfer(std::int32_t* const d, const std::vector<std::size_t>& sizes, StopCheck& stop) {
  std::size_t numPixels = 1;
  for (const std::size_t size : sizes) numPixels *= size;
  for (std::size_t p = 0; p < numPixels; ++p)
    if (d[p] < 0) d[p] = kFar;
  // Dimension 0: sweeps along each contiguous line, kLines lines side by
  // side so that their chains of minima overlap.
  const std::size_t length = sizes[0];
  const std::size_t numLines = numPixels / length;
  for (std::size_t firstLine = 0; firstLine < numLines; firstLine += kLines) {
    const std::size_t count = std::min(kLines, numLines - firstLine);
    stop.checkpoint(2 * length * count);
    std::int32_t* const line = d + firstLine * length;
    for (std::size_t x = 1; x < length; ++x)
      for (std::size_t b = 0; b < count; ++b) {
        std::int32_t* const at = line + b * length + x;
        *at = std::min(*at, at[-1] + 1);
      }
    for (std::size_t x = length - 1; x-- > 0;)
      for (std::size_t b = 0; b < count; ++b) {
        std::int32_t* const at = line + b * length + x;
        *at = std::min(*at, at[1] + 1);
      }
  }
  // Each further dimension: sweeps row by row, a row being the contiguous
  // run of the dimensions below it, kColumns of its elements at a time so
  // that the backward sweep finds in cache what the forward one left.
  std::size_t rowLength = length;
  for (std::size_t k = 1; k < sizes.size(); ++k) {
    const std::size_t rows = sizes[k];
    const std::size_t block = rowLength * rows;
    for (std::size_t first = 0; first < numPixels; first += block) {
      stop.checkpoint(2 * block);
      for (std::size_t column = 0; column < rowLength; column += kColumns) {
        std::int32_t* const base = d + first + column;
        const std::size_t width = std::min(kColumns, rowLength - column);
        for (std::size_t r = 1; r < rows; ++r) {
          std::int32_t* const row = base + r * rowLength;
          const std::int32_t* const before = row - rowLength;
          for (std::size_t x = 0; x < width; ++x) row[x] = std::min(row[x], before[x] + 1);
        }
        for (std::size_t r = rows - 1; r-- > 0;) {
          std::int32_t* const row = base + r * rowLength;
          const std::int32_t* const after = row + rowLength;
          for (std::size_t x = 0; x < width; ++x) row[x] = std::min(row[x], after[x] + 1);
        }
      }
    }
    rowLength = block;
  }
  for (std::size_t p = 0; p < numPixels; ++p)
    if (d[p] >= kFar) d[p] = -1;
}

}  // namespace zvneighborhood::ops::distance
