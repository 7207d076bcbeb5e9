#ifndef ZVNEIGHBORHOOD_TESTS_FAULT_RECORDSTATE_H
#define ZVNEIGHBORHOOD_TESTS_FAULT_RECORDSTATE_H

#include <cstddef>
#include <ostream>
#include <vector>

#include "zvneighborhood/Neighborhood.h"

// Everything a reader can observe of a neighborhood record. Taking it
// allocates, so it is taken outside armed stretches.
struct RecordState {
  std::vector<Neighborhood::Offsets> neighbors;
  std::size_t numNeighbors;
  std::size_t numDims;

  explicit RecordState(const Neighborhood& nhood)
      : neighbors(nhood.getNeighbors()),
        numNeighbors(nhood.getNumNeighbors()),
        numDims(nhood.getNumDims()) {}
  bool operator==(const RecordState& other) const {
    return neighbors == other.neighbors && numNeighbors == other.numNeighbors &&
           numDims == other.numDims;
  }
};

inline std::ostream& operator<<(std::ostream& out, const RecordState& state) {
  return out << state.numNeighbors << " neighbors (" << state.neighbors.size() << " listed) in "
             << state.numDims << " dimensions";
}

#endif
