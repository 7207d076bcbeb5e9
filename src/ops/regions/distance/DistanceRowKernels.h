#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_DISTANCEROWKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_DISTANCE_DISTANCEROWKERNELS_H

// The vector loops of the distance transforms, compiled for every
// instruction set Highway targets and chosen at run time. a, b and c may be
// the same row; out must not overlap them.

#include <cstddef>
#include <cstdint>

namespace zvneighborhood::ops::distance {

// out[x] = min(a[x], b[x], c[x]) for x < width.
void minimumOfThreeRows(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                        std::int32_t* out, std::size_t width);

// row[x] = min(row[x], min(a[x], b[x], c[x]) + 1) for x < width; row may be
// none of a, b and c.
void takeNearerOfThree(std::int32_t* row, const std::int32_t* a, const std::int32_t* b,
                       const std::int32_t* c, std::size_t width);

// roots[x] = the square root of values[x], for x < n; roots may be values.
void squareRootsOf(const double* values, double* roots, std::size_t n);

// The forward sweep of a pass along a slow axis, one row of bytes: out[x] =
// 0 where in[x] is 0 (background), else behind[x] + 1, or infinity on the
// first row (behind null), for x < n.
void markBackground(const std::uint8_t* in, const double* behind, double* out, std::size_t n);

// The backward sweep of a pass along a slow axis, one row: with steps =
// min(row[x], next[x] + 1), next[x] = steps and row[x] = (steps *
// spacing)^2, for x < n; row and next must not overlap.
void takeNearerOfNext(double* row, double* next, std::size_t n, double spacing);

// For the pixels x from from on, two vectors of them at a time, of the sites q
// of the line's length with a square g[q] (infinity for none) the one with
// the least g[q] + (x - q)^2, of equal ones the smallest, in best[x] and that
// sum in value[x] (-1 and infinity without a site), looking only at the
// sites that can win (within sqrt(g[x]) of x, and no farther than the
// background pixels, g == 0, nearest x on either side). Stops at the first
// pair of vectors whose pixels see more than widest sites and returns its
// first pixel, else returns length (returns from at once on lines shorter
// than the pair). best may be null where only the sums are wanted. Exact
// where every sum is below 2^53.
std::size_t nearestWithinReach(const double* g, std::size_t length, std::size_t from, std::size_t widest,
                               double* value, std::int64_t* best);

// d[x] = to where d[x] == from, for x < n.
void replaceValue(std::int32_t* d, std::size_t n, std::int32_t from, std::int32_t to);

}  // namespace zvneighborhood::ops::distance

#endif
