#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWKERNELS_H

#include <cstddef>
#include <cstdint>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {

// The vector loops over the interior of an output row, compiled for every
// instruction set Highway targets on this architecture and chosen at run
// time. In both, pixel x of the row reads rows[i][x + shifts[i]] for
// i < count, and begin <= x < end; out must not overlap the rows.

enum class Extreme { minimum, maximum };

// out[x] = the minimum or maximum over i of rows[i][x + shifts[i]], or, when
// addends is not null, of rows[i][x + shifts[i]] + addends[i] in the element
// type's arithmetic (wrapping for integers); count >= 1. Defined for every
// element type (bool as bytes 0/1, without addends).
template <class T>
void extremeOfRows(Extreme extreme, const T* const* rows, const std::ptrdiff_t* shifts,
                   const T* addends, std::size_t count, T* out, std::size_t begin,
                   std::size_t end);
#define ZVNEIGHBORHOOD_OPS_DECLARE_EXTREME(name, T, text)                                    \
  template <>                                                                               \
  void extremeOfRows<T>(Extreme extreme, const T* const* rows, const std::ptrdiff_t* shifts, \
                        const T* addends, std::size_t count, T* out, std::size_t begin,     \
                        std::size_t end);
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_DECLARE_EXTREME)
#undef ZVNEIGHBORHOOD_OPS_DECLARE_EXTREME
template <>
inline void extremeOfRows<bool>(Extreme extreme, const bool* const* rows,
                                const std::ptrdiff_t* shifts, const bool*, std::size_t count,
                                bool* out, std::size_t begin, std::size_t end) {
  extremeOfRows<std::uint8_t>(extreme, reinterpret_cast<const std::uint8_t* const*>(rows), shifts,
                              nullptr, count, reinterpret_cast<std::uint8_t*>(out), begin, end);
}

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
