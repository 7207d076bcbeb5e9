/*
 * Steps through the pixels in linear order without working out the neighbors anew at each one.
 * Along dimension 0, pixels of a run share the same set of in-bounds neighbors, so the list is
 * only shifted by offsets noted at the run's start. Meanwhile the center subscripts lag behind the
 * pixel by pendingDim0Steps, and fastStepsLeft tells how many such steps remain. When a run ends,
 * the lag is settled before the list is rebuilt, since the rebuild reads the subscripts.
 */
#include <utility>

#include "zvneighborhood/NeighborhoodProcessor.h"

LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(
    Neighborhood nhood, const std::size_t* imageSize, std::size_t numImageDims)
    : NeighborhoodProcessor(std::move(nhood), imageSize, numImageDims),
      maxDim0Offset(largestDim0Offset()),
      fastStepsLeft(0),
      reserved(0),
      pendingDim0Steps(0),
      stepCount(0) {}

// An exact copy keeps the subscripts lagging as in the source. The plain base copy would bring
// them up to date, and the pending steps copied here would then count twice.
LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(
    const LinearTraversalNeighborhoodProcessor& other)
    : NeighborhoodProcessor(other, ExactCopy{}),
      maxDim0Offset(other.maxDim0Offset),
      fastStepsLeft(other.fastStepsLeft),
      reserved(other.reserved),
      pendingDim0Steps(other.pendingDim0Steps),
      stepCount(other.stepCount) {}

LinearTraversalNeighborhoodProcessor& LinearTraversalNeighborhoodProcessor::operator=(
    const LinearTraversalNeighborhoodProcessor& other) {
  if (this != &other) {
    // Everything that can fail happens on the copy.
    LinearTraversalNeighborhoodProcessor copy(other);
    swapBaseState(copy);
    maxDim0Offset = other.maxDim0Offset;
    fastStepsLeft = other.fastStepsLeft;
    reserved = other.reserved;
    pendingDim0Steps = other.pendingDim0Steps;
    stepCount = other.stepCount;
  }
  return *this;
}

LinearTraversalNeighborhoodProcessor::~LinearTraversalNeighborhoodProcessor() = default;

// The base now has subscripts and list that fit its pixel, so nothing is pending; with no fast
// steps left, the next advance rebuilds and captures a new run.
void LinearTraversalNeighborhoodProcessor::restartAfterBaseAssignment() {
  maxDim0Offset = largestDim0Offset();
  fastStepsLeft = 0;
  pendingDim0Steps = 0;
}

// Leaves the neighbor list alone. In a row of 5 from subscript 1, three fast steps only add to the
// pending count; the next call adds 3 + 1, reaches 5 and carries into the next row.
void LinearTraversalNeighborhoodProcessor::nextPixel() {
  movePixelIndex(1);
  ++stepCount;
  if (fastStepsLeft != 0) {
    --fastStepsLeft;
    ++pendingDim0Steps;
    return;
  }
  advanceCenterCoords(pendingDim0Steps);
  pendingDim0Steps = 0;
}

// Grants no more steps than reach the last pixel of the row, as a fast step never carries into the
// next dimension.
std::size_t LinearTraversalNeighborhoodProcessor::armFastSteps(std::size_t steps) {
  std::size_t room = 0;
  if (getNumDims() != 0) {
    const std::size_t dim0 = getCenterCoords()[0] + pendingDim0Steps;
    const std::size_t size0 = getImageSize()[0];
    if (dim0 < size0) room = size0 - 1 - dim0;
  }
  fastStepsLeft = steps < room ? steps : room;
  return fastStepsLeft;
}

bool LinearTraversalNeighborhoodProcessor::beginTraversal(std::size_t firstPixel) {
  if (firstPixel >= getNumPixels()) return false;
  setPixel(firstPixel);
  pendingDim0Steps = 0;
  fastStepsLeft = captureRun();
  return true;
}

bool LinearTraversalNeighborhoodProcessor::advanceTraversal() {
  // At the last pixel only the lag is settled; the pixel stays, so calling again returns false
  // again.
  if (getPixelOffset() + 1 >= getNumPixels()) {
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

// Needs list and subscripts that fit the pixel. A neighbor before the pixel wraps in the
// subtraction and turns negative in the cast: 7 seen from 10 gives -3. Returns how many further
// pixels share the set, 0 near a border.
std::size_t LinearTraversalNeighborhoodProcessor::captureRun() {
  const std::size_t pixel = getPixelOffset();
  const std::size_t count = getNumInboundsNeighbors();
  const std::size_t* const list = getInboundsNeighbors();
  std::int64_t* const offsets = runOffsetTable();
  for (std::size_t j = 0; j < count; ++j) offsets[j] = static_cast<std::int64_t>(list[j] - pixel);
  return pixelsSharingInboundsSet();
}

void LinearTraversalNeighborhoodProcessor::skipRun(std::size_t length) {
  movePixelIndex(length);
  stepCount += length;
  // advanceCenterCoords adds one step itself, hence the - 1. Its carry sets the subscript to 0 and
  // drops any excess, so a skip may go no further than the first pixel of the next row.
  advanceCenterCoords(pendingDim0Steps + length - 1);
  pendingDim0Steps = 0;
  rebuildInboundsList();
  fastStepsLeft = captureRun();
}

// Moves on by steps that must stay within the run, since the list is shifted and not rebuilt. With
// 0 it only settles the subscript.
void LinearTraversalNeighborhoodProcessor::finishRun(std::size_t steps) {
  fastStepsLeft = 0;
  moveDim0Subscript(pendingDim0Steps + steps);
  pendingDim0Steps = 0;
  if (steps == 0) return;
  movePixelIndex(steps);
  stepCount += steps;
  moveListToPixel();
}

// Valid only for pixels of the run last captured. Negative offsets wrap back in unsigned
// arithmetic: at pixel 11, -3 gives 8.
void LinearTraversalNeighborhoodProcessor::moveListToPixel() {
  // Locals, since stores through a size_t pointer could change members.
  const std::size_t pixel = getPixelOffset();
  const std::size_t count = getNumInboundsNeighbors();
  const std::int64_t* const offsets = runOffsetTable();
  std::size_t* const list = inboundsList();
  for (std::size_t j = 0; j < count; ++j) list[j] = pixel + static_cast<std::size_t>(offsets[j]);
}
