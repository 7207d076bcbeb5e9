#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_INTERLEAVEDMEANS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_INTERLEAVEDMEANS_H

#include <cstddef>

namespace zvneighborhood::ops {

// MeanLine's running means (MeanLine.h) over sixteen interleaved lines at
// once (pixel x of line b at x * 16 + b), the sixteen in vector lanes,
// compiled for every instruction set Highway targets and chosen at run
// time: start holds the extended lines, length + size - 1 pixels each, out
// length pixels. Each lane does a line's operations in the line's order.
void interleavedMeans(const double* start, double* out, std::size_t length, std::size_t size);

}  // namespace zvneighborhood::ops

#endif
