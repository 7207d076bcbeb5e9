/*
 * Steps through the pixels of an image and keeps the tables from which the in-bounds neighbors of
 * the current pixel are found. The constructor checks the image size, takes five host blocks and
 * fills them in dependency order: subscript offsets, extended sizes, strides, linear offsets,
 * interior bounds. setLocation and initForwardPixelScan then place the center, and
 * carryIntoHigherDims repairs the subscripts when one has reached its size. These three end in
 * updateUntestedRange, so the range in which no bounds test is needed follows the center
 * coordinates.
 */
#include "zvneighborhood/NeighborhoodWalker.h"

#include <algorithm>
#include <exception>

#include "src/traversal/TraversalTables.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"
#include "zvneighborhood/koHost.h"

namespace {

// A block of count entries from the host's failing allocator; null means
// failure only when something was asked for. A byte count beyond 64 bits is
// a block the host cannot give.
template <class T>
bool takeHostArray(T*& array, std::size_t count) {
  std::size_t bytes = 0;
  if (!traversal::multiplyWithoutWrap(count, sizeof(T), bytes)) return false;
  array = static_cast<T*>(koMallocEx(bytes));
  return array != nullptr || count == 0;
}

// Clearing the pointer after the free makes a second release do nothing.
template <class T>
void releaseHostArray(T*& array) noexcept {
  if (array != nullptr) koFreeEx(array);
  array = nullptr;
}

// The step and the query are inline in the header; taking their addresses
// here makes the library emit them too, for callers that link against their
// names.
[[gnu::used]] void (NeighborhoodWalker::*const emittedStep)() =
    &NeighborhoodWalker::incrementLocation;
[[gnu::used]] bool (NeighborhoodWalker::*const emittedQuery)(std::size_t*, std::size_t*) =
    &NeighborhoodWalker::getNextInboundsNeighbor;

}  // namespace

NeighborhoodWalker::NeighborhoodWalker(const Neighborhood& nhood, const std::size_t* imageSize,
                                       const std::size_t& numImageDims)
    : numNeighbors(nhood.getNumNeighbors()), numDims(std::max(nhood.getNumDims(), numImageDims)) {
  // Called for its throw alone; the count is not kept. It runs before takeArrays, so a refused
  // size leaves no block to free.
  traversal::checkedPixelCount(imageSize, numImageDims);
  takeArrays();
  try {
    // The rows come from getNeighbors, whose vectors can throw. The destructor does not run for a
    // half-built object, so the blocks are given back here. The block has room for numNeighbors
    // rows, so getNeighbors must not yield more than getNumNeighbors reported.
    traversal::fillSubscriptOffsets(nhood, numDims, subscriptOffsets);
  } catch (...) {
    releaseArrays();
    throw;
  }
  // The parameter imageSize hides the member of that name; this-> selects the member, which is
  // padded to numDims entries.
  traversal::fillExtendedSize(imageSize, numImageDims, numDims, this->imageSize);
  // strides[k] is the product of the sizes below k, with the pixel count on top: sizes 4, 5, 3
  // give 1, 4, 20, 60.
  strides[0] = 1;
  for (std::size_t k = 1; k <= numDims; ++k) strides[k] = strides[k - 1] * this->imageSize[k - 1];
  traversal::fillLinearOffsets(subscriptOffsets, numNeighbors, numDims, this->imageSize,
                               linearOffsets);
  std::fill(centerCoords, centerCoords + numDims, std::size_t{0});
  for (std::size_t k = 0; k < numDims; ++k) {
    const traversal::InteriorRange range = traversal::interiorRange(
        subscriptOffsets, numNeighbors, numDims, k, this->imageSize[k]);
    interiorBounds[k] = range.begin;
    interiorBounds[numDims + k] = range.end;
  }
}

NeighborhoodWalker::NeighborhoodWalker(const NeighborhoodWalker& other)
    : numNeighbors(other.numNeighbors), numDims(other.numDims) {
  takeArrays();
  std::copy_n(other.subscriptOffsets, numNeighbors * numDims, subscriptOffsets);
  std::copy_n(other.linearOffsets, numNeighbors, linearOffsets);
  // The block holds sizes, interior begins and interior ends in turn, so this one copy brings the
  // bounds along; takeArrays has already pointed interiorBounds into the new block.
  std::copy_n(other.imageSize, 3 * numDims, imageSize);
  std::copy_n(other.strides, numDims + 1, strides);
  std::copy_n(other.centerCoords, numDims, centerCoords);
}

NeighborhoodWalker::~NeighborhoodWalker() { releaseArrays(); }

void NeighborhoodWalker::takeArrays() {
  // Counts that wrap would give blocks too small for the tables.
  std::size_t rowEntries = 0;
  std::size_t sizeEntries = 0;
  const bool countable = traversal::multiplyWithoutWrap(numNeighbors, numDims, rowEntries) &&
                         traversal::multiplyWithoutWrap(3, numDims, sizeEntries);
  // The && chain stops at the first failure, so the pointers not yet reached must already be null
  // for releaseArrays. numDims + 1 cannot wrap, since 3 * numDims was found to fit.
  const bool taken = countable && takeHostArray(subscriptOffsets, rowEntries) &&
                     takeHostArray(linearOffsets, numNeighbors) &&
                     takeHostArray(imageSize, sizeEntries) && takeHostArray(strides, numDims + 1) &&
                     takeHostArray(centerCoords, numDims);
  if (!taken) {
    releaseArrays();
    throw std::exception();
  }
  interiorBounds = imageSize + numDims;
}

void NeighborhoodWalker::releaseArrays() noexcept {
  releaseHostArray(subscriptOffsets);
  releaseHostArray(linearOffsets);
  releaseHostArray(imageSize);
  releaseHostArray(strides);
  releaseHostArray(centerCoords);
  interiorBounds = nullptr;
}

// With a 3x3 block on a 5x5 image the bounds are 1 to 4 in both dimensions. Center (0, 2) gives
// the range 1 to 4 but no untested neighbors, as 0 lies outside it; center (2, 2) gives all nine;
// center (2, 0) gives the empty range 0 to 0.
void NeighborhoodWalker::updateUntestedRange() {
  bool interiorAboveDim0 = true;
  for (std::size_t k = 1; k < numDims; ++k) {
    interiorAboveDim0 = interiorAboveDim0 && centerCoords[k] >= interiorBounds[k] &&
                        centerCoords[k] < interiorBounds[numDims + k];
  }
  untestedDim0Begin = 0;
  untestedDim0End = 0;
  if (interiorAboveDim0 && numDims != 0) {
    untestedDim0Begin = interiorBounds[0];
    untestedDim0End = interiorBounds[numDims];
  }
  const bool interior =
      numDims == 0 || (centerCoords[0] >= untestedDim0Begin && centerCoords[0] < untestedDim0End);
  untestedNeighbors = interior ? numNeighbors : 0;
}

void NeighborhoodWalker::setLocation(std::size_t location) {
  pixelOffset = location;
  // Without pixels the strides from the empty dimension up are 0.
  if (strides[numDims] == 0) {
    std::fill(centerCoords, centerCoords + numDims, std::size_t{0});
  } else {
    NeighborhoodUtilityMethods::ind_to_sub(location, numDims, strides, centerCoords);
  }
  updateUntestedRange();
  nextNeighbor = 0;
  moreNeighbors = true;
}

void NeighborhoodWalker::initForwardPixelScan() {
  pixelOffset = 0;
  std::fill(centerCoords, centerCoords + numDims, std::size_t{0});
  updateUntestedRange();
  nextNeighbor = 0;
  moreNeighbors = true;
}

// With sizes 4 and 5, (4, 2) becomes (0, 3), and (4, 4) becomes (0, 5): the last dimension is
// never reset and keeps the excess. The loop ends at the first subscript below its size.
void NeighborhoodWalker::carryIntoHigherDims() {
  for (std::size_t k = 0; k + 1 < numDims && centerCoords[k] == imageSize[k]; ++k) {
    centerCoords[k] = 0;
    ++centerCoords[k + 1];
  }
  updateUntestedRange();
}

std::size_t* NeighborhoodWalker::getPixelOffset() { return &pixelOffset; }

std::size_t* NeighborhoodWalker::getCenterCoords() { return centerCoords; }

// Placing the center sets the flag without testing a neighbor, so true does not promise that one
// is in bounds.
bool NeighborhoodWalker::hasMoreNeighbors() const { return moreNeighbors; }
