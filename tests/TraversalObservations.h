#ifndef ZVNEIGHBORHOOD_TESTS_TRAVERSALOBSERVATIONS_H
#define ZVNEIGHBORHOOD_TESTS_TRAVERSALOBSERVATIONS_H

// What a processor or a walker shows at its current pixel, and what the
// linear traversal hands its callbacks, as plain vectors: in the form of the
// brute-force model, for the tests and the fuzzer that compare the two.

#include <cstddef>
#include <cstdint>
#include <utility>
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

inline std::vector<std::size_t> coordsOf(NeighborhoodWalker& walker, std::size_t numDims) {
  const std::size_t* coords = walker.getCenterCoords();
  return std::vector<std::size_t>(coords, coords + numDims);
}

// The indices of a pixel's neighbors from a run's linear offsets.
inline std::vector<std::size_t> runListAt(std::size_t pixel, const std::int64_t* offsets,
                                          std::size_t count) {
  std::vector<std::size_t> indices(count);
  for (std::size_t j = 0; j < count; ++j) indices[j] = pixel + static_cast<std::size_t>(offsets[j]);
  return indices;
}

// What the walker reports until it reports no further neighbor: index and
// neighbor number.
using Reports = std::vector<std::pair<std::size_t, std::size_t>>;

inline Reports drain(NeighborhoodWalker& walker) {
  Reports reports;
  std::size_t index = 0;
  std::size_t number = 0;
  while (walker.getNextInboundsNeighbor(&index, &number)) reports.emplace_back(index, number);
  return reports;
}

// The same with the walker's numDims subscripts, in the model's form.
inline ModelPixel walkRemaining(NeighborhoodWalker& walker, std::size_t numDims) {
  ModelPixel found;
  for (const auto& [index, number] : drain(walker)) {
    found.indices.push_back(index);
    found.numbers.push_back(number);
  }
  found.subscripts = coordsOf(walker, numDims);
  return found;
}

#endif
