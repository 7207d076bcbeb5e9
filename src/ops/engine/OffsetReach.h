#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_OFFSETREACH_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_OFFSETREACH_H

// How far a footprint offset needs to reach. Past the image, what an offset
// leads to no longer grows with its reach: under skip and constant the
// neighbor is outside, under nearest it is the edge pixel, and under wrap,
// reflect and mirror the mapped coordinate repeats with a period of n, 2n
// and 2n - 2 pixels (n the size; mirror over one pixel always gives it).
// So a reach beyond 2n can be brought back within 2n without changing any
// result, and tables sized by the reach stay sized by the image.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/ops/BoundaryMode.h"

namespace zvneighborhood::ops {

// An offset along a dimension of size (at least 1) that leads every pixel
// of it where offset does under mode, reaching at most 2 * size; offset
// itself when it reaches no farther.
std::int64_t boundedOffset(BoundaryMode mode, std::int64_t offset, std::size_t size);

// Whether offset leads from some pixel of an image of sizes to another:
// whether it is shorter than the size in every dimension. Operations that
// leave out the neighbors outside the image (labelling, reconstruction,
// the repeats of binary passes) never use the others.
bool reachesInside(const Neighborhood::Offsets& offset, const std::vector<std::size_t>& sizes);

// The offsets that reach inside, in order.
std::vector<Neighborhood::Offsets> offsetsReachingInside(
    const std::vector<Neighborhood::Offsets>& offsets, const std::vector<std::size_t>& sizes);

}  // namespace zvneighborhood::ops

#endif
