/*
 * Precomputes the row count and border maps that each RowEngine copies and reads for every output
 * row.
 */
#include "src/ops/engine/RowEngine.h"

namespace zvneighborhood::ops {

RowGeometry::RowGeometry(const ConstImageView& input, const FootprintLayout& layout,
                         BoundaryMode mode_)
    : numDims(input.numDims()),
      rowLength(input.sizes()[0]),
      numRows(1),
      sizes(input.sizes()),
      mode(mode_) {
  // Sizes 5, 4, 3 give 12 rows; a one-dimensional input keeps 1.
  for (std::size_t k = 1; k < numDims; ++k) numRows *= sizes[k];
  maps.reserve(numDims);
  for (std::size_t k = 0; k < numDims; ++k)
    maps.emplace_back(mode, sizes[k], layout.before[k], layout.after[k]);
}

}  // namespace zvneighborhood::ops
