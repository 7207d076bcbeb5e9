#include "src/construction/ConnectivityNeighborhoods.h"

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "src/construction/ScratchBlock.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

using zvneighborhood::detail::ScratchBlock;

// 3^numDims, the size of the full block; refuses a count that 64 bits cannot
// hold rather than let it wrap to a smaller, wrong neighborhood.
std::size_t fullBlockNeighborCount(std::size_t numDims) {
  std::size_t count = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    if (count > std::numeric_limits<std::size_t>::max() / 3) {
      throw std::length_error("3^numDims neighbors cannot be counted in 64 bits");
    }
    count *= 3;
  }
  return count;
}

// The bytes the neighbors' own storage takes beyond the list: per neighbor
// numDims offsets, in a block of their own as a general-purpose allocator
// lays it out (a header word, 16-byte granules). Throws std::bad_alloc when
// the total does not fit in 64 bits, which no address space holds.
std::size_t neighborStorageBytes(std::size_t count, std::size_t numDims) {
  if (numDims == 0) return 0;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kGranule = 16;
  if (numDims > (kMax - sizeof(std::size_t) - kGranule) / sizeof(std::int64_t)) {
    throw std::bad_alloc();
  }
  const std::size_t perNeighbor =
      (numDims * sizeof(std::int64_t) + sizeof(std::size_t) + kGranule - 1) / kGranule * kGranule;
  if (count > kMax / perNeighbor) throw std::bad_alloc();
  return count * perNeighbor;
}

// Takes bytes in one block and gives it back at once: the allocator refuses
// a need beyond what the address space can hold now, before the caller
// spends time and memory building towards it. A call of operator new itself,
// not a new-expression, so that the compiler keeps it.
void requireMemoryFor(std::size_t bytes) { ::operator delete(::operator new(bytes)); }

struct ConnectivityShape {
  std::size_t numDims;
  std::size_t maxNonzeroComponents;
};

ConnectivityShape connectivityShape(int connectivity) {
  switch (connectivity) {
    case 4:
      return {2, 1};
    case 8:
      return {2, 2};
    case 6:
      return {3, 1};
    case 18:
      return {3, 2};
    case 26:
      return {3, 3};
    default:
      return {3, 0};
  }
}

std::size_t nonzeroComponents(const Neighborhood::Offsets& offsets) {
  std::size_t count = 0;
  for (std::int64_t offset : offsets) count += offset != 0 ? 1 : 0;
  return count;
}

// Steps offsets to the next vector of the block with components -1, 0, +1,
// dimension 0 fastest; false after the last one, (+1, ..., +1).
bool advanceInBlock(Neighborhood::Offsets& offsets) {
  for (std::int64_t& offset : offsets) {
    if (offset < 1) {
      ++offset;
      return true;
    }
    offset = -1;
  }
  return false;
}

}  // namespace

Neighborhood Neighborhood::defaultConnectivityNeighborhood(const std::size_t& numDims) {
  const std::size_t count = fullBlockNeighborCount(numDims);
  Neighborhood result(numDims);
  // A count that fits in 64 bits may still be more than memory can hold:
  // finding out here, for the list and then for the neighbors' storage while
  // the list is held, fails before any neighbor is built.
  result.neighbors.reserve(count);
  requireMemoryFor(neighborStorageBytes(count, numDims));

  ScratchBlock<std::size_t> strides(numDims);
  ScratchBlock<std::size_t> subscripts(numDims);
  std::size_t stride = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    strides[k] = stride;
    stride *= 3;
  }
  for (std::size_t j = 0; j < count; ++j) {
    NeighborhoodUtilityMethods::ind_to_sub(j, numDims, strides.data(), subscripts.data());
    Offsets neighbor(numDims);
    for (std::size_t k = 0; k < numDims; ++k) {
      neighbor[k] = static_cast<std::int64_t>(subscripts[k]) - 1;
    }
    result.addNeighbor(std::move(neighbor));
  }
  return result;
}

namespace zvneighborhood {
namespace detail {

Neighborhood createNeighborhoodFromConnectivity(int connectivity) {
  const ConnectivityShape shape = connectivityShape(connectivity);
  Neighborhood result(shape.numDims);
  Neighborhood::Offsets offsets(shape.numDims, -1);
  do {
    if (nonzeroComponents(offsets) <= shape.maxNonzeroComponents) result.addNeighbor(offsets);
  } while (advanceInBlock(offsets));
  return result;
}

}  // namespace detail
}  // namespace zvneighborhood
