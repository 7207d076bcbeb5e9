#ifndef ZVNEIGHBORHOOD_TESTS_TRAVERSALOBSERVATIONS_H
#define ZVNEIGHBORHOOD_TESTS_TRAVERSALOBSERVATIONS_H

// What a processor or a walker shows at its current pixel, in the form of the
// brute-force model, for the tests that compare the two.

#include <cstddef>
#include <vector>

#include "BruteForceNeighbors.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

inline std::vector<std::size_t> listOf(const NeighborhoodProcessor& processor) {
  const std::size_t* list = processor.getInboundsNeighbors();
  return std::vector<std::size_t>(list, list + processor.getNumInboundsNeighbors());
}

inline std::vector<std::size_t> coordsOf(const NeighborhoodProcessor& processor) {
  const std::size_t* coords = processor.getCenterCoords();
  return std::vector<std::size_t>(coords, coords + processor.getNumDims());
}

// Queries the walker until it reports no further neighbor, and reads its
// numDims subscripts.
inline ModelPixel walkRemaining(NeighborhoodWalker& walker, std::size_t numDims) {
  ModelPixel found;
  std::size_t index = 0;
  std::size_t number = 0;
  while (walker.getNextInboundsNeighbor(&index, &number)) {
    found.indices.push_back(index);
    found.numbers.push_back(number);
  }
  const std::size_t* coords = walker.getCenterCoords();
  found.subscripts.assign(coords, coords + numDims);
  return found;
}

#endif
