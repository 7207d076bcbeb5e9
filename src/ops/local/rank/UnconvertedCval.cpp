#include "src/ops/local/rank/UnconvertedCval.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/CheckedArithmetic.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/LineFilters.h"

namespace zvneighborhood::ops {
namespace {

struct Reach {
  std::vector<std::int64_t> low, high;  // per dimension, the extreme offsets
};

Reach reachOf(const Footprint& footprint) {
  const std::size_t numDims = footprint.numDims();
  Reach reach{std::vector<std::int64_t>(numDims, 0), std::vector<std::int64_t>(numDims, 0)};
  for (std::size_t k = 0; k < numDims; ++k) {
    reach.low[k] = reach.high[k] = footprint.offsets().front()[k];
    for (const Neighborhood::Offsets& offsets : footprint.offsets()) {
      reach.low[k] = std::min(reach.low[k], offsets[k]);
      reach.high[k] = std::max(reach.high[k], offsets[k]);
    }
  }
  return reach;
}

// Whether the footprint could be scipy's full footprint array: its
// neighbors are the cells of a box that holds the centre, each once.
bool fillsBox(const Footprint& footprint, const Reach& reach) {
  std::size_t cells = 1;
  for (std::size_t k = 0; k < footprint.numDims(); ++k) {
    if (reach.low[k] > 0 || reach.high[k] < 0) return false;
    // A box too large to count has more cells than any footprint neighbors.
    const std::size_t extent = magnitude(reach.low[k]) + magnitude(reach.high[k]);
    if (extent >= kMaxExtent || !multiplyWithinExtent(cells, extent + 1, cells)) return false;
  }
  if (cells != footprint.numNeighbors()) return false;
  // A neighborhood may repeat an offset, leaving a cell of the box out.
  std::vector<Neighborhood::Offsets> offsets = footprint.offsets();
  std::sort(offsets.begin(), offsets.end());
  return std::adjacent_find(offsets.begin(), offsets.end()) == offsets.end();
}

}  // namespace

bool needsUnconvertedCval(const ConstImageView& input, const Footprint& footprint,
                          const FilterOptions& options, std::size_t rank) {
  if (options.mode != BoundaryMode::constant) return false;
  if (rank != 0 && rank + 1 != footprint.numNeighbors()) return false;
  const bool representable = dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    return static_cast<double>(castFromDouble<T>(options.cval)) == options.cval;
  });
  return !representable && fillsBox(footprint, reachOf(footprint));
}

void extremeAlongLines(const ConstImageView& input, const ImageView& output,
                       const Footprint& footprint, bool lowest, const FilterOptions& options) {
  // A NaN beats no pixel: each keeps the extreme of its neighbors inside.
  if (std::isnan(options.cval)) {
    FilterOptions skip = options;
    skip.mode = BoundaryMode::skip;
    return extremeAlongLines(input, output, footprint, lowest, skip);
  }
  const Reach reach = reachOf(footprint);
  const std::size_t numDims = footprint.numDims();
  bool written = false;
  for (std::size_t k = 0; k < numDims; ++k) {
    const std::size_t size = magnitude(reach.low[k]) + magnitude(reach.high[k]) + 1;
    // The centre alone still takes a pass, which copies the input.
    if (size == 1 && (written || k + 1 < numDims)) continue;
    // The window reaches low[k] (at most 0) from each pixel.
    const std::ptrdiff_t origin = static_cast<std::ptrdiff_t>(magnitude(reach.low[k])) -
                                  static_cast<std::ptrdiff_t>(size / 2);
    const ConstImageView source = written ? ConstImageView(output) : input;
    if (lowest)
      minimumFilter1d(source, output, size, k, origin, options);
    else
      maximumFilter1d(source, output, size, k, origin, options);
    written = true;
  }
}

}  // namespace zvneighborhood::ops
