#include "zvneighborhood/NeighborhoodWalker.h"

#include <algorithm>
#include <exception>

#include "src/traversal/TraversalTables.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"
#include "zvneighborhood/koHost.h"

namespace {

// A block of count entries from the host's failing allocator; null means
// failure only when something was asked for.
template <class T>
bool takeHostArray(T*& array, std::size_t count) {
  array = static_cast<T*>(koMallocEx(count * sizeof(T)));
  return array != nullptr || count == 0;
}

template <class T>
void releaseHostArray(T*& array) noexcept {
  if (array != nullptr) koFreeEx(array);
  array = nullptr;
}

}  // namespace

NeighborhoodWalker::NeighborhoodWalker(const Neighborhood& nhood, const std::size_t* imageSize,
                                       const std::size_t& numImageDims)
    : subscriptOffsets(nullptr),
      linearOffsets(nullptr),
      imageSize(nullptr),
      centerCoords(nullptr),
      strides(nullptr),
      pixelOffset(0),
      nextNeighbor(0),
      numNeighbors(nhood.getNumNeighbors()),
      numDims(std::max(nhood.getNumDims(), numImageDims)),
      moreNeighbors(false),
      interiorBounds(nullptr),
      interiorAboveDim0(false),
      interiorPixel(false) {
  takeArrays();
  try {
    traversal::fillSubscriptOffsets(nhood, numDims, subscriptOffsets);
  } catch (...) {
    releaseArrays();
    throw;
  }
  traversal::fillExtendedSize(imageSize, numImageDims, numDims, this->imageSize);
  strides[0] = 1;
  for (std::size_t k = 1; k <= numDims; ++k) strides[k] = strides[k - 1] * this->imageSize[k - 1];
  for (std::size_t i = 0; i < numNeighbors; ++i) {
    linearOffsets[i] = NeighborhoodUtilityMethods::sub_to_ind_signed(
        subscriptOffsets + i * numDims, strides, numDims);
  }
  std::fill(centerCoords, centerCoords + numDims, std::size_t{0});
  for (std::size_t k = 0; k < numDims; ++k) {
    const traversal::InteriorRange range = traversal::interiorRange(
        subscriptOffsets, numNeighbors, numDims, k, this->imageSize[k]);
    interiorBounds[k] = range.begin;
    interiorBounds[numDims + k] = range.end;
  }
}

NeighborhoodWalker::NeighborhoodWalker(const NeighborhoodWalker& other)
    : subscriptOffsets(nullptr),
      linearOffsets(nullptr),
      imageSize(nullptr),
      centerCoords(nullptr),
      strides(nullptr),
      pixelOffset(0),
      nextNeighbor(0),
      numNeighbors(other.numNeighbors),
      numDims(other.numDims),
      moreNeighbors(false),
      interiorBounds(nullptr),
      interiorAboveDim0(false),
      interiorPixel(false) {
  takeArrays();
  std::copy_n(other.subscriptOffsets, numNeighbors * numDims, subscriptOffsets);
  std::copy_n(other.linearOffsets, numNeighbors, linearOffsets);
  std::copy_n(other.imageSize, numDims, imageSize);
  std::copy_n(other.strides, numDims + 1, strides);
  std::copy_n(other.centerCoords, numDims, centerCoords);
  std::copy_n(other.interiorBounds, 2 * numDims, interiorBounds);
}

NeighborhoodWalker::~NeighborhoodWalker() { releaseArrays(); }

void NeighborhoodWalker::takeArrays() {
  const bool taken = takeHostArray(subscriptOffsets, numNeighbors * numDims) &&
                     takeHostArray(linearOffsets, numNeighbors) &&
                     takeHostArray(imageSize, numDims) && takeHostArray(strides, numDims + 1) &&
                     takeHostArray(centerCoords, numDims) &&
                     takeHostArray(interiorBounds, 2 * numDims);
  if (!taken) {
    releaseArrays();
    throw std::exception();
  }
}

void NeighborhoodWalker::releaseArrays() noexcept {
  releaseHostArray(subscriptOffsets);
  releaseHostArray(linearOffsets);
  releaseHostArray(imageSize);
  releaseHostArray(strides);
  releaseHostArray(centerCoords);
  releaseHostArray(interiorBounds);
}

void NeighborhoodWalker::updateInteriorFlags() {
  interiorAboveDim0 = true;
  for (std::size_t k = 1; k < numDims; ++k) {
    interiorAboveDim0 = interiorAboveDim0 && centerCoords[k] >= interiorBounds[k] &&
                        centerCoords[k] < interiorBounds[numDims + k];
  }
  interiorPixel = interiorAboveDim0 &&
                  (numDims == 0 || (centerCoords[0] >= interiorBounds[0] &&
                                    centerCoords[0] < interiorBounds[numDims]));
}

void NeighborhoodWalker::setLocation(std::size_t location) {
  pixelOffset = location;
  NeighborhoodUtilityMethods::ind_to_sub(location, numDims, strides, centerCoords);
  updateInteriorFlags();
  nextNeighbor = 0;
  moreNeighbors = true;
}

void NeighborhoodWalker::initForwardPixelScan() {
  pixelOffset = 0;
  std::fill(centerCoords, centerCoords + numDims, std::size_t{0});
  updateInteriorFlags();
  nextNeighbor = 0;
  moreNeighbors = true;
}

void NeighborhoodWalker::incrementLocation() {
  ++pixelOffset;
  nextNeighbor = 0;
  moreNeighbors = true;
  if (numDims == 0) return;
  const std::size_t c0 = ++centerCoords[0];
  if (c0 == imageSize[0] && numDims > 1) {
    for (std::size_t k = 0; k + 1 < numDims && centerCoords[k] == imageSize[k]; ++k) {
      centerCoords[k] = 0;
      ++centerCoords[k + 1];
    }
    updateInteriorFlags();
    return;
  }
  interiorPixel = interiorAboveDim0 && c0 >= interiorBounds[0] && c0 < interiorBounds[numDims];
}

bool NeighborhoodWalker::report(std::size_t i, std::size_t* index, std::size_t* neighborNumber) {
  if (i >= numNeighbors) {
    moreNeighbors = false;
    return false;
  }
  *index = pixelOffset + static_cast<std::size_t>(linearOffsets[i]);
  if (neighborNumber != nullptr) *neighborNumber = i;
  nextNeighbor = i + 1;
  return true;
}

bool NeighborhoodWalker::reportTestedNeighbor(std::size_t* index, std::size_t* neighborNumber) {
  std::size_t i = nextNeighbor;
  while (i < numNeighbors &&
         !traversal::isInbounds(centerCoords, subscriptOffsets + i * numDims, imageSize, numDims)) {
    ++i;
  }
  return report(i, index, neighborNumber);
}

bool NeighborhoodWalker::getNextInboundsNeighbor(std::size_t* index, std::size_t* neighborNumber) {
  if (!interiorPixel) return reportTestedNeighbor(index, neighborNumber);
  return report(nextNeighbor, index, neighborNumber);
}

std::size_t* NeighborhoodWalker::getPixelOffset() { return &pixelOffset; }

std::size_t* NeighborhoodWalker::getCenterCoords() { return centerCoords; }

bool NeighborhoodWalker::hasMoreNeighbors() const { return moreNeighbors; }
