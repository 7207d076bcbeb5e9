#include <utility>

#include "src/traversal/ArrayCopy.h"
#include "zvneighborhood/NeighborhoodProcessor.h"

LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(
    Neighborhood nhood, const std::size_t* imageSize, std::size_t numImageDims)
    : NeighborhoodProcessor(std::move(nhood), imageSize, numImageDims),
      maxDim0Offset(0),
      fastStepsLeft(0),
      reserved(0),
      pendingDim0Steps(0),
      stepCount(0),
      runOffsets(new std::int64_t[numNeighbors]()) {
  for (std::size_t i = 0; i < numNeighbors * numDims; i += numDims) {
    if (subscriptOffsets[i] > maxDim0Offset) maxDim0Offset = subscriptOffsets[i];
  }
}

LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(
    const LinearTraversalNeighborhoodProcessor& other)
    : NeighborhoodProcessor(other),
      maxDim0Offset(other.maxDim0Offset),
      fastStepsLeft(other.fastStepsLeft),
      reserved(other.reserved),
      pendingDim0Steps(other.pendingDim0Steps),
      stepCount(other.stepCount),
      runOffsets(traversal::copyOfArray(other.runOffsets.get(), other.numNeighbors)) {}

LinearTraversalNeighborhoodProcessor& LinearTraversalNeighborhoodProcessor::operator=(
    const LinearTraversalNeighborhoodProcessor& other) {
  if (this != &other) {
    // Take the only memory of our own first, so that a failure in either
    // part leaves this processor as it was.
    std::unique_ptr<std::int64_t[]> offsets =
        traversal::copyOfArray(other.runOffsets.get(), other.numNeighbors);
    NeighborhoodProcessor::operator=(other);
    runOffsets = std::move(offsets);
    maxDim0Offset = other.maxDim0Offset;
    fastStepsLeft = other.fastStepsLeft;
    reserved = other.reserved;
    pendingDim0Steps = other.pendingDim0Steps;
    stepCount = other.stepCount;
  }
  return *this;
}

LinearTraversalNeighborhoodProcessor::~LinearTraversalNeighborhoodProcessor() = default;

void LinearTraversalNeighborhoodProcessor::nextPixel() {
  ++pixelOffset;
  ++stepCount;
  if (fastStepsLeft != 0) {
    --fastStepsLeft;
    ++pendingDim0Steps;
    return;
  }
  advanceCenterCoords(pendingDim0Steps);
  pendingDim0Steps = 0;
}

std::size_t LinearTraversalNeighborhoodProcessor::armFastSteps(std::size_t steps) {
  std::size_t room = 0;
  if (numDims != 0) {
    const std::size_t dim0 = centerCoords[0] + pendingDim0Steps;
    if (dim0 < imageSize[0]) room = imageSize[0] - 1 - dim0;
  }
  fastStepsLeft = steps < room ? steps : room;
  return fastStepsLeft;
}

bool LinearTraversalNeighborhoodProcessor::beginTraversal(std::size_t firstPixel) {
  if (firstPixel >= numPixels) return false;
  setPixel(firstPixel);
  pendingDim0Steps = 0;
  fastStepsLeft = captureRun();
  return true;
}

bool LinearTraversalNeighborhoodProcessor::advanceTraversal() {
  if (pixelOffset + 1 >= numPixels) {
    finishRun(0);
    return false;
  }
  if (fastStepsLeft != 0) {
    LinearTraversalNeighborhoodProcessor::nextPixel();
    moveListToPixel();
  } else {
    LinearTraversalNeighborhoodProcessor::nextPixel();
    rebuildInboundsList();
    fastStepsLeft = captureRun();
  }
  return true;
}

std::size_t LinearTraversalNeighborhoodProcessor::captureRun() {
  const std::size_t pixel = pixelOffset;
  const std::size_t count = numInboundsNeighbors;
  const std::size_t* const list = inboundsNeighbors.get();
  std::int64_t* const offsets = runOffsets.get();
  for (std::size_t j = 0; j < count; ++j) offsets[j] = static_cast<std::int64_t>(list[j] - pixel);
  return pixelsSharingInboundsSet();
}

void LinearTraversalNeighborhoodProcessor::skipRun(std::size_t length) {
  pixelOffset += length;
  stepCount += length;
  advanceCenterCoords(pendingDim0Steps + length - 1);
  pendingDim0Steps = 0;
  rebuildInboundsList();
  fastStepsLeft = captureRun();
}

void LinearTraversalNeighborhoodProcessor::finishRun(std::size_t steps) {
  fastStepsLeft = 0;
  if (numDims != 0) centerCoords[0] += pendingDim0Steps + steps;
  pendingDim0Steps = 0;
  if (steps == 0) return;
  pixelOffset += steps;
  stepCount += steps;
  moveListToPixel();
}

void LinearTraversalNeighborhoodProcessor::moveListToPixel() {
  // Locals, since stores through a size_t pointer could change members.
  const std::size_t pixel = pixelOffset;
  const std::size_t count = numInboundsNeighbors;
  const std::int64_t* const offsets = runOffsets.get();
  std::size_t* const list = inboundsNeighbors.get();
  for (std::size_t j = 0; j < count; ++j) list[j] = pixel + static_cast<std::size_t>(offsets[j]);
}
