#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_TERMKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_SEPARABLE_TERMKERNELS_H

#include <cstddef>

namespace zvneighborhood::ops {

// How scipy groups a correlation's terms (SeparableFilters.h).
enum class TermGrouping { plain, symmetric, antisymmetric };

// The vector loop of a correlation over out[0..count-1], compiled for every
// instruction set Highway targets and chosen at run time: element i's term
// j reads centre[i + j * step], w[j] its weight, for j from -half to last
// (w points at the centre weight). Each element gets scipy's operations in
// scipy's order (mul, then add after add, no fused multiply-add); out must
// not overlap centre's span.
void correlationTerms(TermGrouping grouping, const double* w, std::ptrdiff_t half,
                      std::ptrdiff_t last, std::ptrdiff_t step, const double* centre, double* out,
                      std::size_t count);

}  // namespace zvneighborhood::ops

#endif
