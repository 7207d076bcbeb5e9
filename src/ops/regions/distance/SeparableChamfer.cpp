#include "src/ops/regions/distance/SeparableChamfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "src/ops/engine/RowBuffer.h"
#include "src/ops/regions/distance/DistanceRowKernels.h"

namespace zvneighborhood::ops::distance {
namespace {

// Above every distance an int32 image can hold a neighbor + 1 of.
constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max() - 1;
// Elements of a row swept at a time under the axis metric: a few KiB, times
// the rows of a dimension, stays in the second-level cache.
constexpr std::size_t kColumns = 1024;
constexpr std::size_t kLines = 8;

// Sweeps along count lines of length side by side (from line on), so that
// their chains of minima overlap; count a constant where it is kLines.
template <std::size_t kCount>
void sweepBlock(std::int32_t* const line, std::size_t length, std::size_t count) {
  const std::size_t lines = kCount > 0 ? kCount : count;
  for (std::size_t x = 1; x < length; ++x)
    for (std::size_t b = 0; b < lines; ++b) {
      std::int32_t* const at = line + b * length + x;
      *at = std::min(*at, at[-1] + 1);
    }
  for (std::size_t x = length - 1; x-- > 0;)
    for (std::size_t b = 0; b < lines; ++b) {
      std::int32_t* const at = line + b * length + x;
      *at = std::min(*at, at[1] + 1);
    }
}

// Dimension 0: sweeps along each contiguous line, kLines at a time.
void sweepLines(std::int32_t* const d, std::size_t length, std::size_t numPixels, StopCheck& stop) {
  const std::size_t numLines = numPixels / length;
  for (std::size_t firstLine = 0; firstLine < numLines; firstLine += kLines) {
    const std::size_t count = std::min(kLines, numLines - firstLine);
    stop.checkpoint(2 * length * count);
    if (count == kLines)
      sweepBlock<kLines>(d + firstLine * length, length, count);
    else
      sweepBlock<0>(d + firstLine * length, length, count);
  }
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
      for (std::size_t r = 1; r < rows; ++r) {
        const std::int32_t* const before = base + (r - 1) * rowLength;
        takeNearerOfThree(base + r * rowLength, before, before, before, width);
      }
      for (std::size_t r = rows - 1; r-- > 0;) {
        const std::int32_t* const after = base + (r + 1) * rowLength;
        takeNearerOfThree(base + r * rowLength, after, after, after, width);
      }
    }
  }
}

// For each element of a hyperplane of `length` from `from`, its neighbors
// along a dimension of size `size` whose elements lie `stride` apart (itself
// standing in for those outside): apply(a, b, c, to, width) over runs of
// width elements of to whose three neighbors start at a, b and c.
template <class Apply>
void alongDimension(const std::int32_t* from, std::int32_t* to, std::size_t length, std::size_t stride,
                    std::size_t size, const Apply& apply) {
  const std::size_t block = stride * size;
  for (std::size_t first = 0; first < length; first += block) {
    const std::int32_t* const in = from + first;
    std::int32_t* const out = to + first;
    if (size == 1) {
      apply(in, in, in, out, stride);
      continue;
    }
    if (stride == 1) {
      apply(in, in, in + 1, out, 1);
      apply(in, in + 1, in + 2, out + 1, size - 2);
      apply(in + size - 2, in + size - 1, in + size - 1, out + size - 1, 1);
      continue;
    }
    for (std::size_t i = 0; i < size; ++i) {
      const std::int32_t* const row = in + i * stride;
      apply(i > 0 ? row - stride : row, row, i + 1 < size ? row + stride : row, out + i * stride, stride);
    }
  }
}

// The cube along dimension k: a row takes its neighbor row's minimum over
// the 3^k window of the dimensions below, a minimum of three along each of
// them in turn, the last one's taken straight into the row.
void sweepRowsByCube(std::int32_t* const d, const std::vector<std::size_t>& sizes, std::size_t k,
                     std::size_t numPixels, StopCheck& stop) {
  std::size_t rowLength = 1;
  for (std::size_t j = 0; j < k; ++j) rowLength *= sizes[j];
  const std::size_t rows = sizes[k];
  const std::size_t block = rowLength * rows;
  RowBuffer<std::int32_t> first(k > 1 ? rowLength : 0);
  RowBuffer<std::int32_t> second(k > 2 ? rowLength : 0);
  const auto minimum = [](const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                          std::int32_t* out, std::size_t width) { minimumOfThreeRows(a, b, c, out, width); };
  const auto nearer = [](const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                         std::int32_t* row, std::size_t width) { takeNearerOfThree(row, a, b, c, width); };
  const auto take = [&](std::int32_t* row, const std::int32_t* neighbor) {
    const std::int32_t* from = neighbor;
    std::int32_t* to = first.data();
    std::size_t stride = 1;
    for (std::size_t j = 0; j + 1 < k; stride *= sizes[j], ++j) {
      alongDimension(from, to, rowLength, stride, sizes[j], minimum);
      from = to;
      to = to == first.data() ? second.data() : first.data();
    }
    alongDimension(from, row, rowLength, stride, sizes[k - 1], nearer);
  };
  for (std::size_t start = 0; start < numPixels; start += block) {
    std::int32_t* const base = d + start;
    for (std::size_t r = 1; r < rows; ++r) {
      stop.checkpoint(k * rowLength);
      take(base + r * rowLength, base + (r - 1) * rowLength);
    }
    for (std::size_t r = rows - 1; r-- > 0;) {
      stop.checkpoint(k * rowLength);
      take(base + r * rowLength, base + (r + 1) * rowLength);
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
  replaceValue(d, numPixels, -1, kFar);
  sweepLines(d, sizes[0], numPixels, stop);
  std::size_t rowLength = sizes[0];
  for (std::size_t k = 1; k < sizes.size(); ++k) {
    if (metric == SeparableMetric::cube)
      sweepRowsByCube(d, sizes, k, numPixels, stop);
    else
      sweepRowsByAxis(d, rowLength, sizes[k], numPixels, stop);
    rowLength *= sizes[k];
  }
  // A sweep never raises a distance: what was kFar stays kFar, the rest below.
  replaceValue(d, numPixels, kFar, -1);
}

}  // namespace zvneighborhood::ops::distance
