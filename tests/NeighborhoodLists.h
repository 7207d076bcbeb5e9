#ifndef ZVNEIGHBORHOOD_TESTS_NEIGHBORHOODLISTS_H
#define ZVNEIGHBORHOOD_TESTS_NEIGHBORHOODLISTS_H

#include <vector>

#include "zvneighborhood/Neighborhood.h"

// A record holding list, in order, with the dimension count its first
// neighbor gives.
inline Neighborhood neighborhoodFromList(const std::vector<Neighborhood::Offsets>& list) {
  Neighborhood nhood;
  for (const Neighborhood::Offsets& neighbor : list) nhood.addNeighbor(neighbor);
  return nhood;
}

// The full 3 x 3 block, dimension 0 fastest.
inline const std::vector<Neighborhood::Offsets> kFull3x3 = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

#endif
