#include "zvneighborhood/NeighborhoodProcessor.h"

#include <algorithm>
#include <new>
#include <utility>

#include "src/traversal/ArrayCopy.h"
#include "src/traversal/TraversalTables.h"
#include "zvneighborhood/detail/NeighborOffsets.h"

namespace {

// A zero-filled table of count entries from array new. A count or byte count
// beyond 64 bits is memory that cannot be had, refused here rather than left
// to the compiler's own handling of array new.
template <class T>
std::unique_ptr<T[]> newTable(std::size_t count) {
  std::size_t bytes = 0;
  if (!traversal::multiplyWithoutWrap(count, sizeof(T), bytes)) throw std::bad_alloc();
  return std::unique_ptr<T[]>(new T[count]());
}

std::size_t subscriptTableEntries(std::size_t numNeighbors, std::size_t numDims) {
  std::size_t entries = 0;
  if (!traversal::multiplyWithoutWrap(numNeighbors, numDims, entries)) throw std::bad_alloc();
  return entries;
}

}  // namespace

void NeighborhoodProcessor::ListDeleter::operator()(std::size_t* list) const noexcept {
  ::operator delete[](list, std::align_val_t{kListAlignment});
}

NeighborhoodProcessor::ListStorage NeighborhoodProcessor::newListStorage(std::size_t count) {
  std::size_t bytes = 0;
  if (!traversal::multiplyWithoutWrap(count, sizeof(std::size_t), bytes)) throw std::bad_alloc();
  ListStorage list(
      static_cast<std::size_t*>(::operator new[](bytes, std::align_val_t{kListAlignment})));
  std::fill_n(list.get(), count, std::size_t{0});
  return list;
}

NeighborhoodProcessor::NeighborhoodProcessor(Neighborhood nhood, const std::size_t* imageSize,
                                             std::size_t numImageDims)
    : numNeighbors(nhood.getNumNeighbors()),
      numDims(std::max(nhood.getNumDims(), numImageDims)),
      numPixels(traversal::checkedPixelCount(imageSize, numImageDims)) {
  inboundsNeighbors = newListStorage(numNeighbors);
  this->imageSize = newTable<std::size_t>(numDims);
  linearOffsets = newTable<std::int64_t>(numNeighbors);
  subscriptOffsets = newTable<std::int64_t>(subscriptTableEntries(numNeighbors, numDims));
  centerCoords = newTable<std::size_t>(numDims);
  rowDim0Offsets = newTable<std::int64_t>(numNeighbors);
  rowLinearOffsets = newTable<std::int64_t>(numNeighbors);
  runOffsets = newTable<std::int64_t>(numNeighbors);
  traversal::fillExtendedSize(imageSize, numImageDims, numDims, this->imageSize.get());
  traversal::fillSubscriptOffsets(nhood, numDims, subscriptOffsets.get());
  traversal::fillLinearOffsets(subscriptOffsets.get(), numNeighbors, numDims, this->imageSize.get(),
                               linearOffsets.get());
  if (numDims != 0) {
    const traversal::InteriorRange dim0 = traversal::interiorRange(
        subscriptOffsets.get(), numNeighbors, numDims, 0, this->imageSize[0]);
    dim0InteriorBegin = dim0.begin;
    dim0InteriorEnd = dim0.end;
  }
  setPixel(0);
}

NeighborhoodProcessor::NeighborhoodProcessor(const NeighborhoodProcessor& other, ExactCopy)
    : pixelOffset(other.pixelOffset),
      numNeighbors(other.numNeighbors),
      numDims(other.numDims),
      inboundsNeighbors(newListStorage(numNeighbors)),
      numInboundsNeighbors(other.numInboundsNeighbors),
      imageSize(traversal::copyOfArray(other.imageSize.get(), numDims)),
      linearOffsets(traversal::copyOfArray(other.linearOffsets.get(), numNeighbors)),
      subscriptOffsets(traversal::copyOfArray(other.subscriptOffsets.get(), numNeighbors * numDims)),
      centerCoords(traversal::copyOfArray(other.centerCoords.get(), numDims)),
      numPixels(other.numPixels),
      dim0InteriorBegin(other.dim0InteriorBegin),
      dim0InteriorEnd(other.dim0InteriorEnd),
      rowDim0Offsets(traversal::copyOfArray(other.rowDim0Offsets.get(), numNeighbors)),
      rowLinearOffsets(traversal::copyOfArray(other.rowLinearOffsets.get(), numNeighbors)),
      numRowNeighbors(other.numRowNeighbors),
      rowNeighborsStale(other.rowNeighborsStale),
      runOffsets(traversal::copyOfArray(other.runOffsets.get(), numNeighbors)) {
  std::copy_n(other.inboundsNeighbors.get(), numNeighbors, inboundsNeighbors.get());
}

// The source may be a derived processor whose subscripts lag behind its pixel
// or whose list belongs to an earlier pixel; standing on its pixel anew makes
// the copy hold this class's invariants, and changes nothing for a source of
// this class.
NeighborhoodProcessor::NeighborhoodProcessor(const NeighborhoodProcessor& other)
    : NeighborhoodProcessor(other, ExactCopy{}) {
  setPixel(pixelOffset);
}

NeighborhoodProcessor& NeighborhoodProcessor::operator=(const NeighborhoodProcessor& other) {
  if (this != &other) {
    // Everything that can fail happens on the copy.
    NeighborhoodProcessor copy(other);
    swapBaseState(copy);
    // Assigned through a base reference, a derived processor's own fields
    // must be made to fit the new tables and pixel. The assignment is not
    // virtual, so the derived class is asked here.
    if (auto* linear = dynamic_cast<LinearTraversalNeighborhoodProcessor*>(this)) {
      linear->restartAfterBaseAssignment();
    }
  }
  return *this;
}

NeighborhoodProcessor::~NeighborhoodProcessor() = default;

void NeighborhoodProcessor::swapBaseState(NeighborhoodProcessor& other) noexcept {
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
  std::swap(rowDim0Offsets, other.rowDim0Offsets);
  std::swap(rowLinearOffsets, other.rowLinearOffsets);
  std::swap(numRowNeighbors, other.numRowNeighbors);
  std::swap(rowNeighborsStale, other.rowNeighborsStale);
  std::swap(runOffsets, other.runOffsets);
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
  rowNeighborsStale = true;
  rebuildInboundsList();
}

void NeighborhoodProcessor::stepAndRebuild() {
  advanceCenterCoords(0);
  rebuildInboundsList();
}

void NeighborhoodProcessor::selectRowNeighbors() {
  rowNeighborsStale = false;
  if (numDims == 0) {
    std::fill_n(rowDim0Offsets.get(), numNeighbors, std::int64_t{0});
    std::copy_n(linearOffsets.get(), numNeighbors, rowLinearOffsets.get());
    numRowNeighbors = numNeighbors;
    return;
  }
  // Locals, since stores of 64-bit integers could change members.
  const std::size_t neighbors = numNeighbors;
  const std::size_t dims = numDims;
  const std::size_t* const center = centerCoords.get();
  const std::size_t* const size = imageSize.get();
  const std::int64_t* const linear = linearOffsets.get();
  std::int64_t* const rowDim0 = rowDim0Offsets.get();
  std::int64_t* const rowLinear = rowLinearOffsets.get();
  std::size_t count = 0;
  const std::int64_t* row = subscriptOffsets.get();
  for (std::size_t i = 0; i < neighbors; ++i, row += dims) {
    if (zvneighborhood::detail::isInbounds(center + 1, row + 1, size + 1, dims - 1)) {
      rowDim0[count] = row[0];
      rowLinear[count] = linear[i];
      ++count;
    }
  }
  numRowNeighbors = count;
}

void NeighborhoodProcessor::rebuildInboundsList() {
  if (rowNeighborsStale) selectRowNeighbors();
  // Locals, since stores through a size_t pointer could change members.
  const std::size_t pixel = pixelOffset;
  const std::size_t neighbors = numRowNeighbors;
  // Without dimensions every neighbor is in bounds: 0 + 0 < 1.
  const std::size_t c0 = numDims == 0 ? 0 : centerCoords[0];
  const std::size_t size0 = numDims == 0 ? 1 : imageSize[0];
  const std::int64_t* const dim0 = rowDim0Offsets.get();
  const std::int64_t* const linear = rowLinearOffsets.get();
  std::size_t* const list = inboundsNeighbors.get();
  // Every neighbor is written at the end of the list, which grows only when
  // the neighbor is in bounds: no branch to mispredict. The write stays
  // inside the array, since count <= i < numNeighbors.
  std::size_t count = 0;
  for (std::size_t i = 0; i < neighbors; ++i) {
    list[count] = pixel + static_cast<std::size_t>(linear[i]);
    count += c0 + static_cast<std::size_t>(dim0[i]) < size0 ? 1 : 0;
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
    rowNeighborsStale = true;
  }
}

std::size_t NeighborhoodProcessor::pixelsSharingInboundsSet() const {
  if (numDims == 0) return 0;
  const std::size_t c0 = centerCoords[0];
  return c0 >= dim0InteriorBegin && c0 < dim0InteriorEnd ? dim0InteriorEnd - 1 - c0 : 0;
}

std::int64_t NeighborhoodProcessor::largestDim0Offset() const {
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < numNeighbors * numDims; i += numDims) {
    if (subscriptOffsets[i] > largest) largest = subscriptOffsets[i];
  }
  return largest;
}
