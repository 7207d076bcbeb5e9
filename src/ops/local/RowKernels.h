#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWKERNELS_H

#include <cstddef>

#include "zvneighborhood/ops/ElementType.h"

namespace zvneighborhood::ops {

// The vector loops over the interior of an output row, compiled for every
// instruction set Highway targets on this architecture and chosen at run
// time. In both, pixel x of the row reads rows[i][x + shifts[i]] for
// i < count, and begin <= x < end; out must not overlap the rows.

enum class Extreme { minimum, maximum };

// out[x] = the minimum or maximum over i of rows[i][x + shifts[i]], or, when
// addends is not null, of rows[i][x + shifts[i]] + addends[i] in the element
// type's arithmetic (wrapping for integers). Rows, addends and out hold
// elements of type (bool as one byte 0/1, addends not allowed); count >= 1.
void extremeOfRows(ElementType type, Extreme extreme, const void* const* rows,
                   const std::ptrdiff_t* shifts, const void* addends, std::size_t count,
                   void* out, std::size_t begin, std::size_t end);

// out[x] = ((0 + w[0] * r[0]) + w[1] * r[1]) + ..., r[i] = rows[i][x + shifts[i]],
// each product and sum rounded to double (no fused multiply-add). weights
// null means every weight is 1: the products are then the values themselves
// and are not computed. A float out receives each sum rounded to nearest.
void weightedSumOfRows(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, double* out, std::size_t begin,
                       std::size_t end);
void weightedSumOfRows(const double* const* rows, const std::ptrdiff_t* shifts,
                       const double* weights, std::size_t count, float* out, std::size_t begin,
                       std::size_t end);

// The float32 rows of weighted sums to double, n elements.
void widenFloatRow(const float* source, double* destination, std::size_t n);

}  // namespace zvneighborhood::ops

#endif
