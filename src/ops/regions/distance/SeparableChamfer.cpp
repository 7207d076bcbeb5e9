#include "src/ops/regions/distance/SeparableChamfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "src/ops/engine/RowBuffer.h"

namespace zvneighborhood::ops::distance {
namespace {

// Above every distance an int32 image can hold a neighbor + 1 of.
constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max() - 1;
// Elements of a row swept at a time under the axis metric: a few KiB, times
// the rows of a dimension, stays in the second-level cache.
constexpr std::size_t kColumns = 1024;
constexpr std::size_t kLines = 8;

// Dimension 0: sweeps along each contiguous line, kLines lines side by side
// so that their chains of minima overlap.
void sweepLines(std::int32_t* const d, std::size_t length, std::size_t numPixels, StopCheck& stop) {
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
}

// row = min(row, reach + 1) over width elements.
void takeNearer(std::int32_t* row, const std::int32_t* reach, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) row[x] = std::min(row[x], reach[x] + 1);
}

// The axis metric along a dimension of rows of rowLength: kColumns of a
// row's elements at a time so that the backward sweep finds in cache what
// the forward one left.
void sweepRowsByAxis(std::int32_t* const d, std::size_t rowLength, std::size_t rows,
                     std::size_t numPixels, StopCheck& stop) {
  const std::size_t block = rowLength * rows;
  for (std::size_t first = 0; first < numPixels; first += block) {
    stop.checkpoint(2 * block);
    for (std::size_t column = 0; column < rowLength; column += kColumns) {
      std::int32_t* const base = d + first + column;
      const std::size_t width = std::min(kColumns, rowLength - column);
      for (std::size_t r = 1; r < rows; ++r) takeNearer(base + r * rowLength, base + (r - 1) * rowLength, width);
      for (std::size_t r = rows - 1; r-- > 0;) takeNearer(base + r * rowLength, base + (r + 1) * rowLength, width);
    }
  }
}

// to = the minimum of from over 3 neighbors along a dimension of size
// `size` whose elements lie `stride` apart, in a hyperplane of `length`.
void minimumOfThree(const std::int32_t* from, std::int32_t* to, std::size_t length, std::size_t stride,
                    std::size_t size) {
  const std::size_t block = stride * size;
  for (std::size_t first = 0; first < length; first += block) {
    const std::int32_t* const in = from + first;
    std::int32_t* const out = to + first;
    if (stride == 1) {
      if (size == 1) {
        out[0] = in[0];
        continue;
      }
      out[0] = std::min(in[0], in[1]);
      for (std::size_t x = 1; x + 1 < size; ++x) out[x] = std::min(std::min(in[x - 1], in[x]), in[x + 1]);
      out[size - 1] = std::min(in[size - 2], in[size - 1]);
      continue;
    }
    for (std::size_t i = 0; i < size; ++i) {
      const std::int32_t* const row = in + i * stride;
      std::int32_t* const target = out + i * stride;
      const std::int32_t* const before = row - stride;
      const std::int32_t* const after = row + stride;
      std::copy(row, row + stride, target);
      if (i > 0)
        for (std::size_t x = 0; x < stride; ++x) target[x] = std::min(target[x], before[x]);
      if (i + 1 < size)
        for (std::size_t x = 0; x < stride; ++x) target[x] = std::min(target[x], after[x]);
    }
  }
}

// The cube along dimension k: each row's minimum over the 3^k window of the
// dimensions below, by a minimum of three along each of them in turn.
void sweepRowsByCube(std::int32_t* const d, const std::vector<std::size_t>& sizes, std::size_t k,
                     std::size_t numPixels, StopCheck& stop) {
  std::size_t rowLength = 1;
  for (std::size_t j = 0; j < k; ++j) rowLength *= sizes[j];
  const std::size_t rows = sizes[k];
  const std::size_t block = rowLength * rows;
  RowBuffer<std::int32_t> first(rowLength);
  RowBuffer<std::int32_t> second(rowLength);
  const auto window = [&](const std::int32_t* row) {
    std::int32_t* from = first.data();
    std::int32_t* to = second.data();
    minimumOfThree(row, from, rowLength, 1, sizes[0]);
    for (std::size_t j = 1, stride = sizes[0]; j < k; stride *= sizes[j], ++j) {
      minimumOfThree(from, to, rowLength, stride, sizes[j]);
      std::swap(from, to);
    }
    return from;
  };
  for (std::size_t start = 0; start < numPixels; start += block) {
    std::int32_t* const base = d + start;
    for (std::size_t r = 1; r < rows; ++r) {
      stop.checkpoint(k * rowLength);
      takeNearer(base + r * rowLength, window(base + (r - 1) * rowLength), rowLength);
    }
    for (std::size_t r = rows - 1; r-- > 0;) {
      stop.checkpoint(k * rowLength);
      takeNearer(base + r * rowLength, window(base + (r + 1) * rowLength), rowLength);
    }
  }
}

}  // namespace

SeparableMetric separableMetricOf(const Footprint& metric) {
  const std::size_t numDims = metric.numDims();
  std::set<Neighborhood::Offsets> found;
  for (const Neighborhood::Offsets& offsets : metric.offsets()) {
    if (std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o < -1 || o > 1; }))
      return SeparableMetric::none;
    if (std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; }))
      found.insert(offsets);
  }
  std::size_t cubeNeighbors = 1;
  for (std::size_t k = 0; k < numDims; ++k) cubeNeighbors *= 3;
  if (found.size() == cubeNeighbors - 1) return SeparableMetric::cube;
  std::set<Neighborhood::Offsets> axis;
  for (std::size_t k = 0; k < numDims; ++k)
    for (const std::int64_t step : {-1, 1}) {
      Neighborhood::Offsets offsets(numDims, 0);
      offsets[k] = step;
      axis.insert(offsets);
    }
  return found == axis ? SeparableMetric::axis : SeparableMetric::none;
}

void separableChamfer(std::int32_t* const d, const std::vector<std::size_t>& sizes, SeparableMetric metric,
                      StopCheck& stop) {
  std::size_t numPixels = 1;
  for (const std::size_t size : sizes) numPixels *= size;
  for (std::size_t p = 0; p < numPixels; ++p)
    if (d[p] < 0) d[p] = kFar;
  sweepLines(d, sizes[0], numPixels, stop);
  std::size_t rowLength = sizes[0];
  for (std::size_t k = 1; k < sizes.size(); ++k) {
    if (metric == SeparableMetric::cube)
      sweepRowsByCube(d, sizes, k, numPixels, stop);
    else
      sweepRowsByAxis(d, rowLength, sizes[k], numPixels, stop);
    rowLength *= sizes[k];
  }
  for (std::size_t p = 0; p < numPixels; ++p)
    if (d[p] >= kFar) d[p] = -1;
}

}  // namespace zvneighborhood::ops::distance
