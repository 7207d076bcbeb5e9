#ifndef ZVNEIGHBORHOOD_TESTS_SUBSCRIPTS_H
#define ZVNEIGHBORHOOD_TESTS_SUBSCRIPTS_H

#include <cstddef>
#include <vector>

// The column-major subscripts of a linear index, dimension 0 fastest, worked
// out by plain division and independent of the library. The top subscript
// keeps whatever lies beyond the element count; every size below the top one
// must be nonzero.
inline std::vector<std::size_t> subscriptsOf(std::size_t index,
                                             const std::vector<std::size_t>& sizes) {
  std::vector<std::size_t> subscripts(sizes.size());
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const bool top = k + 1 == sizes.size();
    subscripts[k] = top ? index : index % sizes[k];
    if (!top) index /= sizes[k];
  }
  return subscripts;
}

#endif
