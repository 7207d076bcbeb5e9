#include "zvneighborhood/Neighborhood.h"

#include <utility>

namespace {

using Offsets = Neighborhood::Offsets;

// Per dimension, the offset that `better` prefers over all neighbors, starting
// from the first neighbor's own value.
template <class Better>
Offsets extremeOffsets(const std::vector<Offsets>& neighbors, std::size_t numDims, Better better) {
  Offsets result(numDims, 0);
  if (neighbors.empty()) return result;
  for (std::size_t k = 0; k < numDims; ++k) {
    std::int64_t extreme = neighbors.front()[k];
    for (const Offsets& neighbor : neighbors) {
      if (better(neighbor[k], extreme)) extreme = neighbor[k];
    }
    result[k] = extreme;
  }
  return result;
}

}  // namespace

Neighborhood::Neighborhood() : numNeighbors(0), numDims(0) {}

Neighborhood::Neighborhood(std::size_t numDims) : numNeighbors(0), numDims(numDims) {}

void Neighborhood::addNeighbor(Offsets neighbor) {
  neighbors.push_back(std::move(neighbor));
  ++numNeighbors;
  const std::size_t length = neighbors.back().size();
  if (numDims == 0) {
    // Earlier neighbors of length 0 would no longer match the count that a
    // longer neighbor sets, and readers index every neighbor by it.
    if (length != 0 && numNeighbors > 1) koErrMsgId(images::neighborhood::DimMismatch());
    numDims = length;
  } else if (length != numDims) {
    koErrMsgId(images::neighborhood::DimMismatch());
  }
}

std::size_t Neighborhood::getNumNeighbors() const { return numNeighbors; }

std::size_t Neighborhood::getNumDims() const { return numDims; }

std::vector<Offsets> Neighborhood::getNeighbors() const { return neighbors; }

void Neighborhood::reflect() {
  for (Offsets& neighbor : neighbors) {
    // Negation modulo 2^64, so that the most negative offset cannot overflow.
    for (std::int64_t& offset : neighbor) {
      offset = static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(offset));
    }
  }
}

Offsets Neighborhood::getMinSubscriptOffsets() {
  return extremeOffsets(neighbors, numDims, [](std::int64_t a, std::int64_t b) { return a < b; });
}

Offsets Neighborhood::getMaxSubscriptOffsets() {
  return extremeOffsets(neighbors, numDims, [](std::int64_t a, std::int64_t b) { return a > b; });
}
