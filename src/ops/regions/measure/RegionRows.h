#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONROWS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/measure/RegionLookup.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// The rows (along dimension 0) of a measured image: the labels' and the
// values' strides, and the row count over dimensions 1 and up.
struct RegionGeometry {
  RegionGeometry(const Regions& regions, const ConstImageView* values);
  std::vector<std::size_t> sizes;
  std::vector<std::ptrdiff_t> labelStrides, valueStrides;
  std::size_t rowLength = 0, numRows = 0;
};

// One row handed to a measure: its first elements, the subscripts of
// dimensions 1 and up, and the position of its first pixel.
template <class L, class T>
struct RegionRow {
  const L* labels;
  std::ptrdiff_t labelStride;
  const T* values;
  std::ptrdiff_t valueStride;
  const std::int64_t* upperSubscripts;
  std::int64_t firstPosition;
};

// Calls visit(row) for rows firstRow to endRow - 1, checking stop between
// rows.
template <class L, class T, class Visit>
void walkRows(const RegionGeometry& geometry, const void* labels, const void* values,
              std::size_t firstRow, std::size_t endRow, StopCheck& stop, Visit&& visit) {
  if (firstRow >= endRow) return;
  const std::size_t rank = geometry.sizes.size();
  std::vector<std::int64_t> subscripts(rank > 1 ? rank - 1 : 1, 0);
  std::ptrdiff_t labelOffset = 0, valueOffset = 0;
  std::size_t rest = firstRow;
  for (std::size_t d = 1; d < rank; ++d) {
    subscripts[d - 1] = static_cast<std::int64_t>(rest % geometry.sizes[d]);
    rest /= geometry.sizes[d];
    labelOffset += subscripts[d - 1] * geometry.labelStrides[d];
    valueOffset += subscripts[d - 1] * geometry.valueStrides[d];
  }
  const bool owner = stop.inOwnerThread();
  for (std::size_t row = firstRow; row < endRow; ++row) {
    stop.checkpoint(owner, geometry.rowLength);
    visit(RegionRow<L, T>{static_cast<const L*>(labels) + labelOffset, geometry.labelStrides[0],
                          static_cast<const T*>(values) + valueOffset, geometry.valueStrides[0],
                          subscripts.data(),
                          static_cast<std::int64_t>(row * geometry.rowLength)});
    for (std::size_t d = 1; d < rank; ++d) {
      labelOffset += geometry.labelStrides[d];
      valueOffset += geometry.valueStrides[d];
      if (++subscripts[d - 1] < static_cast<std::int64_t>(geometry.sizes[d])) break;
      labelOffset -= subscripts[d - 1] * geometry.labelStrides[d];
      valueOffset -= subscripts[d - 1] * geometry.valueStrides[d];
      subscripts[d - 1] = 0;
    }
  }
}

// Calls visit(region, begin, end) for each run of equal labels of a row that
// belongs to a region (the whole row for Regions::wholeImage).
template <class L, class T, class Visit>
void forEachRun(const RegionRow<L, T>& row, std::size_t length, Regions::Kind kind,
                const RegionLookup<L>& lookup, Visit&& visit) {
  if (kind == Regions::Kind::wholeImage) {
    if (length) visit(std::int64_t{0}, std::size_t{0}, length);
    return;
  }
  std::size_t begin = 0;
  while (begin < length) {
    const L label = row.labels[static_cast<std::ptrdiff_t>(begin) * row.labelStride];
    std::size_t end = begin + 1;
    while (end < length && row.labels[static_cast<std::ptrdiff_t>(end) * row.labelStride] == label) ++end;
    const std::int64_t region = lookup(label);
    if (region >= 0) visit(region, begin, end);
    begin = end;
  }
}

}  // namespace zvneighborhood::ops

#endif
