#include "zvneighborhood/NeighborhoodProcessor.h"

#include <algorithm>
#include <utility>

#include "src/traversal/ArrayCopy.h"
#include "src/traversal/TraversalTables.h"

NeighborhoodProcessor::NeighborhoodProcessor(Neighborhood nhood, const std::size_t* imageSize,
                                             std::size_t numImageDims)
    : pixelOffset(0),
      numNeighbors(nhood.getNumNeighbors()),
      numDims(std::max(nhood.getNumDims(), numImageDims)),
      inboundsNeighbors(new std::size_t[numNeighbors]()),
      numInboundsNeighbors(0),
      imageSize(new std::size_t[numDims]),
      linearOffsets(new std::int64_t[numNeighbors]),
      subscriptOffsets(new std::int64_t[numNeighbors * numDims]),
      centerCoords(new std::size_t[numDims]()),
      numPixels(0),
      dim0InteriorBegin(0),
      dim0InteriorEnd(0) {
  traversal::fillExtendedSize(imageSize, numImageDims, numDims, this->imageSize.get());
  traversal::fillSubscriptOffsets(nhood, numDims, subscriptOffsets.get());
  traversal::fillLinearOffsets(subscriptOffsets.get(), numNeighbors, numDims, this->imageSize.get(),
                               linearOffsets.get());
  numPixels = traversal::pixelCount(this->imageSize.get(), numDims);
  if (numDims != 0) {
    const traversal::InteriorRange dim0 = traversal::interiorRange(
        subscriptOffsets.get(), numNeighbors, numDims, 0, this->imageSize[0]);
    dim0InteriorBegin = dim0.begin;
    dim0InteriorEnd = dim0.end;
  }
  setPixel(0);
}

NeighborhoodProcessor::NeighborhoodProcessor(const NeighborhoodProcessor& other)
    : pixelOffset(other.pixelOffset),
      numNeighbors(other.numNeighbors),
      numDims(other.numDims),
      inboundsNeighbors(traversal::copyOfArray(other.inboundsNeighbors.get(), numNeighbors)),
      numInboundsNeighbors(other.numInboundsNeighbors),
      imageSize(traversal::copyOfArray(other.imageSize.get(), numDims)),
      linearOffsets(traversal::copyOfArray(other.linearOffsets.get(), numNeighbors)),
      subscriptOffsets(traversal::copyOfArray(other.subscriptOffsets.get(), numNeighbors * numDims)),
      centerCoords(traversal::copyOfArray(other.centerCoords.get(), numDims)),
      numPixels(other.numPixels),
      dim0InteriorBegin(other.dim0InteriorBegin),
      dim0InteriorEnd(other.dim0InteriorEnd) {}

NeighborhoodProcessor& NeighborhoodProcessor::operator=(const NeighborhoodProcessor& other) {
  if (this != &other) {
    // Everything that can fail happens on the copy.
    NeighborhoodProcessor copy(other);
    swapState(copy);
  }
  return *this;
}

NeighborhoodProcessor::~NeighborhoodProcessor() = default;

void NeighborhoodProcessor::swapState(NeighborhoodProcessor& other) noexcept {
  std::swap(pixelOffset, other.pixelOffset);
  std::swap(numNeighbors, other.numNeighbors);
  std::swap(numDims, other.numDims);
  std::swap(inboundsNeighbors, other.inboundsNeighbors);
  std::swap(numInboundsNeighbors, other.numInboundsNeighbors);
  std::swap(imageSize, other.imageSize);
  std::swap(linearOffsets, other.linearOffsets);
  std::swap(subscriptOffsets, other.subscriptOffsets);
  std::swap(centerCoords, other.centerCoords);
  std::swap(numPixels, other.numPixels);
  std::swap(dim0InteriorBegin, other.dim0InteriorBegin);
  std::swap(dim0InteriorEnd, other.dim0InteriorEnd);
}

void NeighborhoodProcessor::setPixel(std::size_t pixel) {
  pixelOffset = pixel;
  if (numPixels == 0) {
    std::fill(centerCoords.get(), centerCoords.get() + numDims, std::size_t{0});
  } else if (numDims != 0) {
    // From the top dimension down; an index past the image keeps its excess
    // in the top subscript.
    std::size_t stride = numPixels;
    std::size_t rest = pixel;
    for (std::size_t k = numDims - 1; k > 0; --k) {
      stride /= imageSize[k];
      centerCoords[k] = rest / stride;
      rest %= stride;
    }
    centerCoords[0] = rest;
  }
  rebuildInboundsList();
}

void NeighborhoodProcessor::nextPixel() {
  ++pixelOffset;
  if (numDims != 0) {
    const std::size_t c0 = centerCoords[0] + 1;
    if (c0 > dim0InteriorBegin && c0 < dim0InteriorEnd) {
      // No neighbor enters or leaves the image along dimension 0.
      centerCoords[0] = c0;
      // Locals, since stores through a size_t pointer could change members.
      std::size_t* const list = inboundsNeighbors.get();
      const std::size_t count = numInboundsNeighbors;
      for (std::size_t j = 0; j < count; ++j) ++list[j];
      return;
    }
  }
  advanceCenterCoords(0);
  rebuildInboundsList();
}

void NeighborhoodProcessor::rebuildInboundsList() {
  // Locals, since stores through a size_t pointer could change members.
  const std::size_t pixel = pixelOffset;
  const std::size_t neighbors = numNeighbors;
  const std::size_t dims = numDims;
  const std::size_t* const center = centerCoords.get();
  const std::size_t* const size = imageSize.get();
  const std::int64_t* const linear = linearOffsets.get();
  std::size_t* const list = inboundsNeighbors.get();
  std::size_t count = 0;
  const std::int64_t* row = subscriptOffsets.get();
  for (std::size_t i = 0; i < neighbors; ++i, row += dims) {
    if (traversal::isInbounds(center, row, size, dims)) {
      list[count++] = pixel + static_cast<std::size_t>(linear[i]);
    }
  }
  numInboundsNeighbors = count;
}

void NeighborhoodProcessor::advanceCenterCoords(std::size_t deferredDim0Steps) {
  if (numDims == 0) return;
  centerCoords[0] += deferredDim0Steps + 1;
  // The top subscript never wraps: past the last pixel it grows beyond its
  // size.
  for (std::size_t k = 0; k + 1 < numDims && centerCoords[k] >= imageSize[k]; ++k) {
    centerCoords[k] = 0;
    ++centerCoords[k + 1];
  }
}

std::size_t NeighborhoodProcessor::pixelsSharingInboundsSet() const {
  if (numDims == 0) return 0;
  const std::size_t c0 = centerCoords[0];
  return c0 >= dim0InteriorBegin && c0 < dim0InteriorEnd ? dim0InteriorEnd - 1 - c0 : 0;
}
