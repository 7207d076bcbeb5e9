#ifndef ZVNEIGHBORHOOD_SRC_CONSTRUCTION_CONNECTIVITYNEIGHBORHOODS_H
#define ZVNEIGHBORHOOD_SRC_CONSTRUCTION_CONNECTIVITYNEIGHBORHOODS_H

#include "zvneighborhood/Neighborhood.h"

namespace zvneighborhood {
namespace detail {

// The neighborhood named by a scalar connectivity: 4 or 8 in two dimensions,
// 6, 18 or 26 in three, each holding the neighbors of the 3 x 3 (x 3) block
// with at most 1, 2 or 3 nonzero components, centre included, in column-major
// order. Any other value gives the three-dimensional centre alone.
Neighborhood createNeighborhoodFromConnectivity(int connectivity);

}  // namespace detail
}  // namespace zvneighborhood

#endif
