#ifndef ZVNEIGHBORHOOD_TESTS_NEIGHBORHOODLISTS_H
#define ZVNEIGHBORHOOD_TESTS_NEIGHBORHOODLISTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Subscripts.h"
#include "zvneighborhood/Neighborhood.h"

// A record holding list, in order, with the dimension count its first
// neighbor gives.
inline Neighborhood neighborhoodFromList(const std::vector<Neighborhood::Offsets>& list) {
  Neighborhood nhood;
  for (const Neighborhood::Offsets& neighbor : list) nhood.addNeighbor(neighbor);
  return nhood;
}

// A record of numDims dimensions holding list, in order; also when list is
// empty.
inline Neighborhood neighborhoodFromList(std::size_t numDims,
                                         const std::vector<Neighborhood::Offsets>& list) {
  Neighborhood nhood(numDims);
  for (const Neighborhood::Offsets& neighbor : list) nhood.addNeighbor(neighbor);
  return nhood;
}

// The full 3 x 3 block, dimension 0 fastest.
inline const std::vector<Neighborhood::Offsets> kFull3x3 = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The 3 x ... x 3 block of numDims dimensions in column-major order, keeping
// the neighbors with at most maxNonzero nonzero components: the full block
// with numDims, the 4-, 6- or 2N-connectivity with 1.
inline std::vector<Neighborhood::Offsets> blockNeighbors(std::size_t numDims,
                                                         std::size_t maxNonzero) {
  const std::vector<std::size_t> sizes(numDims, 3);
  std::size_t count = 1;
  for (std::size_t k = 0; k < numDims; ++k) count *= 3;
  std::vector<Neighborhood::Offsets> neighbors;
  for (std::size_t j = 0; j < count; ++j) {
    Neighborhood::Offsets neighbor;
    std::size_t nonzero = 0;
    for (std::size_t subscript : subscriptsOf(j, sizes)) {
      neighbor.push_back(static_cast<std::int64_t>(subscript) - 1);
      nonzero += subscript != 1;
    }
    if (nonzero <= maxNonzero) neighbors.push_back(neighbor);
  }
  return neighbors;
}

#endif
