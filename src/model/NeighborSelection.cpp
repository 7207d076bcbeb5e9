/*
 * Finds and removes neighbors by their position relative to the centre. The finders share one scan
 * that returns ascending positions, and each remover passes its finder's result to
 * deleteNeighbors, which depends on that order.
 */
#include <utility>

#include "src/model/NeighborSide.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

// Numbers, ascending, of the neighbors for which keep(offsets, numDims) holds.
template <class Keep>
std::vector<std::size_t> selectNeighbors(std::vector<Neighborhood::Offsets>& neighbors,
                                         std::size_t numDims, Keep keep) {
  std::vector<std::size_t> result;
  for (std::size_t p = 0; p < neighbors.size(); ++p) {
    if (keep(neighbors[p].data(), numDims)) result.push_back(p);
  }
  return result;
}

}  // namespace

using zvneighborhood::detail::neighborSide;

// The highest-numbered nonzero offset decides: (-1, 1) leads, while (1, -1) trails.
std::vector<std::size_t> Neighborhood::findLeadingNeighbors() {
  return selectNeighbors(neighbors, numDims, [](const std::int64_t* offsets, std::size_t n) {
    return neighborSide(offsets, n) > 0;
  });
}

std::vector<std::size_t> Neighborhood::findTrailingNeighbors() {
  return selectNeighbors(neighbors, numDims, [](const std::int64_t* offsets, std::size_t n) {
    return neighborSide(offsets, n) < 0;
  });
}

std::vector<std::size_t> Neighborhood::findNeighborAtOrigin() {
  // The pointer is non-const because is_neighborhood_center takes one, which is also why
  // selectNeighbors needs a mutable list.
  return selectNeighbors(neighbors, numDims, [](std::int64_t* offsets, std::size_t n) {
    return NeighborhoodUtilityMethods::is_neighborhood_center(offsets, n);
  });
}

void Neighborhood::removeLeadingNeighbors() { deleteNeighbors(findLeadingNeighbors()); }

void Neighborhood::removeTrailingNeighbors() { deleteNeighbors(findTrailingNeighbors()); }

void Neighborhood::removeNeighborAtOrigin() { deleteNeighbors(findNeighborAtOrigin()); }

// Positions must be ascending, distinct and below neighbors.size(); an empty list removes nothing.
void Neighborhood::deleteNeighbors(std::vector<std::size_t> positions) {
  // From the last position backwards, so that each removal leaves the
  // positions still to be taken where they were.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    neighbors.erase(neighbors.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  // The count is stored apart from the list, so it must be brought back in step here. numDims
  // stays as it was, even when no neighbor remains.
  numNeighbors = neighbors.size();
}
