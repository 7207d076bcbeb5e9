#ifndef ZVNEIGHBORHOOD_NEIGHBORHOODPROCESSOR_H
#define ZVNEIGHBORHOOD_NEIGHBORHOODPROCESSOR_H

/// \file
/// \ingroup traversal
/// The processor and the linear-traversal processor: the whole in-bounds list
/// at every pixel.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/export.h"

/// \ingroup traversal
/// Holds the complete in-bounds list of the current pixel.
///
/// Stands on one pixel of an N-dimensional image (column-major, dimension 0
/// fastest) and holds the complete list of the linear indices of that pixel's
/// in-bounds neighbors, in neighbor order. It works in numDims = the larger of
/// the neighborhood's and the image's dimension counts: missing image
/// dimensions have size 1, missing neighbor offsets are 0.
///
/// The tables are built once; positioning allocates nothing, and nextPixel
/// divides nothing. Memory comes from array new; exhaustion surfaces as
/// std::bad_alloc. The processor never calls the host.
///
/// Unchecked contract, for the sake of the per-pixel path: imageSize holds
/// numImageDims entries (it is read, so it may be null only when numImageDims
/// is 0), and every neighbor has the neighborhood's dimension count. Pixels
/// past the image are not refused: setPixel and nextPixel there leave the top
/// subscript at or beyond its size (it never wraps), and the list holds only
/// the neighbors that reach back inside the image.
///
/// Without any dimension on either side the image has one pixel, whose every
/// neighbor is listed with the pixel's own index (as the walker reports them);
/// nextPixel then moves the index alone.
class ZVNEIGHBORHOOD_EXPORT NeighborhoodProcessor {
 public:
  /// Builds the tables and stands on pixel 0 with its list. Refuses with
  /// std::length_error, before it takes any memory, an image with a size or a
  /// pixel count (the product of the sizes) above 2^63 - 1
  /// (zvneighborhood::detail::kMaxImagePixels); with std::bad_alloc tables
  /// whose entry counts do not fit in 64 bits.
  NeighborhoodProcessor(Neighborhood nhood, const std::size_t* imageSize, std::size_t numImageDims);
  /// A processor of this class on other's pixel, with other's tables and the
  /// list of that pixel: a LinearTraversalNeighborhoodProcessor copied this
  /// way has its deferred steps folded in and its list rebuilt.
  NeighborhoodProcessor(const NeighborhoodProcessor& other);
  /// Ends in the state a copy of other has. Strong guarantee: when memory runs
  /// out the target keeps its state. A LinearTraversalNeighborhoodProcessor
  /// assigned this way through a base reference takes other's tables and
  /// pixel, with no pending steps, no countdown and maxDim0Offset of the new
  /// neighbors; its step count and reserved value stay its own.
  NeighborhoodProcessor& operator=(const NeighborhoodProcessor& other);
  virtual ~NeighborhoodProcessor();

  /// Stands on pixel and rebuilds its list (one division per dimension).
  void setPixel(std::size_t pixel);
  /// Moves to the next pixel in linear order. Inside a dimension-0 run, where
  /// no neighbor crosses the image border, the list moves by one in place;
  /// elsewhere it is rebuilt. That common case is inline, for callers that
  /// know the processor's type; marked for export, since inline members are
  /// hidden otherwise, the library also provides the function.
  ZVNEIGHBORHOOD_EXPORT virtual void nextPixel() {
    ++pixelOffset;
    if (numDims != 0) {
      const std::size_t c0 = centerCoords[0] + 1;
      if (c0 > dim0InteriorBegin && c0 < dim0InteriorEnd) {
        centerCoords[0] = c0;
        shiftListByOne(inboundsNeighbors.get(), numInboundsNeighbors);
        return;
      }
    }
    stepAndRebuild();
  }

  /// Linear index of the current pixel.
  std::size_t getPixelOffset() const { return pixelOffset; }
  /// Length of the current list.
  std::size_t getNumInboundsNeighbors() const { return numInboundsNeighbors; }
  /// The first getNumInboundsNeighbors() entries are the current list.
  const std::size_t* getInboundsNeighbors() const { return inboundsNeighbors.get(); }
  /// numDims subscripts of the current pixel.
  const std::size_t* getCenterCoords() const { return centerCoords.get(); }
  /// Neighbors in the neighborhood, in bounds or not.
  std::size_t getNumNeighbors() const { return numNeighbors; }
  /// Dimensions the processor works in: the larger of the neighborhood's and
  /// the image's counts.
  std::size_t getNumDims() const { return numDims; }
  /// numDims sizes, the image's own followed by 1s.
  const std::size_t* getImageSize() const { return imageSize.get(); }
  /// Per neighbor, its offset in linear index.
  const std::int64_t* getLinearOffsets() const { return linearOffsets.get(); }
  /// Product of the sizes.
  std::size_t getNumPixels() const { return numPixels; }

 protected:
  /// Selects the exact copy below.
  struct ExactCopy {};
  /// The exact copy a derived class's copy constructor starts from: other's
  /// state as it is, whatever it means to other's class.
  NeighborhoodProcessor(const NeighborhoodProcessor& other, ExactCopy);
  /// Exchanges the whole state of this class with other's.
  void swapBaseState(NeighborhoodProcessor& other) noexcept;

  /// Adds 1 to each of the first count entries of the list: the list of the
  /// next pixel where no neighbor enters or leaves the image. The caller reads
  /// the list right after these stores, so their widths decide its speed (on
  /// AMD Zen 4 and Zen 5 at least): a load is forwarded from a store that
  /// covers it alone, and one spanning several stores waits until they reach
  /// the cache, at a cost above the shift's; a 64-byte store forwards to every
  /// load inside it only when it starts on a 32-byte boundary. The list starts
  /// on a kListAlignment boundary, so the entries are stored in aligned blocks
  /// that hold every load a caller's vectorized loop makes: 64 bytes with
  /// AVX-512, 32 with AVX, 16 without. Written as vector operations, so that
  /// the compiler neither widens the blocks nor adds a loop set-up, whatever
  /// the caller's flags.
  static void shiftListByOne(std::size_t* list, std::size_t count) {
    std::size_t j = 0;
#if defined(__GNUC__) || defined(__clang__)
#if defined(__AVX512F__)
    for (; j + 8 <= count; j += 8) addOneToBlock<Entries8>(list + j);
#endif
#if defined(__AVX__)
    for (; j + 4 <= count; j += 4) addOneToBlock<Entries4>(list + j);
    // At most three left: one at a time, in straight code.
    if (j != count) ++list[j++];
    if (j != count) ++list[j++];
#else
    for (; j + 2 <= count; j += 2) addOneToBlock<Entries2>(list + j);
#endif
    if (j != count) ++list[j];
#else
    for (; j < count; ++j) ++list[j];
#endif
  }
#if defined(__GNUC__) || defined(__clang__)
  using Entries2 = std::size_t __attribute__((vector_size(2 * sizeof(std::size_t))));
  using Entries4 = std::size_t __attribute__((vector_size(4 * sizeof(std::size_t))));
  using Entries8 = std::size_t __attribute__((vector_size(8 * sizeof(std::size_t))));
  /// Adds 1 to the entries of one Block from block on, in one vector addition.
  template <class Block>
  static void addOneToBlock(std::size_t* block) {
    Block entries;
    std::memcpy(&entries, block, sizeof entries);
    entries += 1;
    std::memcpy(block, &entries, sizeof entries);
  }
#endif

  /// The list, for a derived class that moves it itself.
  std::size_t* inboundsList() { return inboundsNeighbors.get(); }
  /// A per-neighbor table (numNeighbors entries) kept for a derived class,
  /// sized and copied with the others; this class never reads it.
  std::int64_t* runOffsetTable() { return runOffsets.get(); }
  /// Moves the pixel index by steps and nothing else.
  void movePixelIndex(std::size_t steps) { pixelOffset += steps; }
  /// Moves the dimension-0 subscript by steps, without a carry.
  void moveDim0Subscript(std::size_t steps) {
    if (numDims != 0) centerCoords[0] += steps;
  }
  /// Moves the subscripts one pixel on, after adding deferredDim0Steps steps
  /// taken along dimension 0 without a carry.
  void advanceCenterCoords(std::size_t deferredDim0Steps);
  /// Tests every neighbor at the current subscripts.
  void rebuildInboundsList();
  /// How many of the pixels after the current one in its dimension-0 run have
  /// the current in-bounds set; subscripts must be current.
  std::size_t pixelsSharingInboundsSet() const;
  /// The largest dimension-0 offset among the neighbors, 0 when none is
  /// positive.
  std::int64_t largestDim0Offset() const;

 private:
  /// nextPixel where some neighbor may enter or leave the image.
  void stepAndRebuild();
  ZVNEIGHBORHOOD_LOCAL void selectRowNeighbors();

  std::size_t pixelOffset = 0;
  std::size_t numNeighbors;
  std::size_t numDims;
  /// The list's storage starts on this boundary in bytes, that of the widest
  /// block shiftListByOne stores.
  static constexpr std::size_t kListAlignment = 64;
  /// Returns the list's storage, which comes from the aligned array new.
  struct ListDeleter {
    ZVNEIGHBORHOOD_LOCAL void operator()(std::size_t* list) const noexcept;
  };
  using ListStorage = std::unique_ptr<std::size_t[], ListDeleter>;
  /// Zero-filled storage of count entries on a kListAlignment boundary.
  ZVNEIGHBORHOOD_LOCAL static ListStorage newListStorage(std::size_t count);

  ListStorage inboundsNeighbors;  // numNeighbors
  std::size_t numInboundsNeighbors = 0;
  std::unique_ptr<std::size_t[]> imageSize;          // numDims
  std::unique_ptr<std::int64_t[]> linearOffsets;     // numNeighbors
  std::unique_ptr<std::int64_t[]> subscriptOffsets;  // numNeighbors rows of numDims
  std::unique_ptr<std::size_t[]> centerCoords;       // numDims
  std::size_t numPixels = 0;
  /// Subscripts along dimension 0 at which every neighbor passes the
  /// dimension-0 test: dim0InteriorBegin <= c < dim0InteriorEnd. The in-bounds
  /// set changes along a run only where a step enters or leaves this range.
  std::size_t dim0InteriorBegin = 0;
  std::size_t dim0InteriorEnd = 0;
  /// The neighbors that pass the bounds tests of dimensions 1 and up at the
  /// current subscripts, in neighbor order: their dimension-0 and linear
  /// offsets. A rebuild then tests dimension 0 alone. They change only when
  /// a step carries into dimension 1, and are brought up to date at the next
  /// rebuild.
  std::unique_ptr<std::int64_t[]> rowDim0Offsets;    // numNeighbors
  std::unique_ptr<std::int64_t[]> rowLinearOffsets;  // numNeighbors
  std::size_t numRowNeighbors = 0;
  bool rowNeighborsStale = true;
  std::unique_ptr<std::int64_t[]> runOffsets;  // numNeighbors
};

/// \ingroup traversal
/// A forward traversal that rebuilds the list only near the ends of each
/// dimension-0 run.
///
/// A processor for forward traversals one pixel at a time. Its nextPixel moves
/// the pixel index and the subscripts but does not touch the list; while a
/// countdown is armed (armFastSteps) a step does not even touch the
/// subscripts: it defers the dimension-0 steps, which the next ordinary step
/// folds in. The current dimension-0 subscript is then
/// getCenterCoords()[0] + getPendingDim0Steps().
///
/// On top of that it offers a forward traversal that yields at every pixel
/// exactly the list NeighborhoodProcessor gives there, rebuilding it only near
/// the two ends of each dimension-0 run and, over the interior of a run,
/// arming the countdown and producing the list as pixel + linear offset over
/// the last rebuilt set:
///   - step by step: beginTraversal, then advanceTraversal until it returns
///     false, reading the list after each;
///   - forEachPixel(visit): visit(pixelIndex, neighbors, count) at every pixel;
///   - forEachRun(visit): visit(firstPixel, runLength, offsets, count) once per
///     run of consecutive pixels along dimension 0 sharing one in-bounds set,
///     maximal over the interior of each run; the neighbors of every pixel p
///     of the run are p + offsets[j], j < count, in neighbor order.
/// Each starts at pixel 0 (or firstPixel) and moves forward in linear order.
/// When it ends it leaves the processor on the last pixel visited, with its
/// list, current subscripts, no pending steps, no countdown, and stepCount
/// grown by the number of pixels moved; an empty range visits nothing and
/// changes nothing. Pointers handed to a visitor are valid for that call only;
/// a visitor must not use the processor itself. After nextPixel, setPixel or
/// armFastSteps in the middle of a step-by-step traversal its lists are wrong
/// until beginTraversal starts it again.
class ZVNEIGHBORHOOD_EXPORT LinearTraversalNeighborhoodProcessor : public NeighborhoodProcessor {
 public:
  /// As NeighborhoodProcessor: on pixel 0 with its list, ordinary mode.
  LinearTraversalNeighborhoodProcessor(Neighborhood nhood, const std::size_t* imageSize,
                                       std::size_t numImageDims);
  /// Copies the base part exactly and the five added fields value for value:
  /// a copy taken in the middle of fast steps continues them.
  LinearTraversalNeighborhoodProcessor(const LinearTraversalNeighborhoodProcessor& other);
  /// The state of a copy of other. Strong guarantee, as the base's.
  LinearTraversalNeighborhoodProcessor& operator=(const LinearTraversalNeighborhoodProcessor& other);
  ~LinearTraversalNeighborhoodProcessor() override;

  /// A fast step while the countdown runs, an ordinary one otherwise. Never
  /// rebuilds the list: it stays that of the last setPixel or traversal step.
  void nextPixel() override;

  /// Arms the countdown: the next steps, at most steps of them, are fast. At
  /// most the pixels left in the current dimension-0 run are armed, so that
  /// the deferred steps never need a carry; returns the number armed.
  std::size_t armFastSteps(std::size_t steps);

  /// Largest dimension-0 offset of any neighbor, and 0 when none is positive.
  std::int64_t getMaxDim0Offset() const { return maxDim0Offset; }
  /// Steps left that take the fast path.
  std::size_t getFastStepsLeft() const { return fastStepsLeft; }
  /// A value kept and copied for the caller; 0 from construction.
  std::uint64_t getReserved() const { return reserved; }
  /// Fast steps taken since getCenterCoords()[0] was last brought up to date.
  std::size_t getPendingDim0Steps() const { return pendingDim0Steps; }
  /// nextPixel calls since construction, plus the pixels the visitors moved.
  std::size_t getStepCount() const { return stepCount; }

  /// Stands on firstPixel with its list, clearing any pending steps, and
  /// arms the countdown where the list holds for the next pixels. Returns
  /// false, changing nothing, when firstPixel is not inside the image.
  bool beginTraversal(std::size_t firstPixel = 0);
  /// Moves to the next pixel and brings the list to it. At the last pixel of
  /// the image returns false instead, bringing the subscripts up to date.
  bool advanceTraversal();

  /// Every pixel of the image.
  template <class Visit>
  void forEachPixel(Visit&& visit) {
    forEachPixel(0, getNumPixels(), visit);
  }
  /// Pixels firstPixel up to endPixel (exclusive, clipped to the image).
  template <class Visit>
  void forEachPixel(std::size_t firstPixel, std::size_t endPixel, Visit&& visit);

  /// Every run of the image.
  template <class VisitRun>
  void forEachRun(VisitRun&& visit) {
    forEachRun(0, getNumPixels(), visit);
  }
  /// Runs covering firstPixel up to endPixel (exclusive, clipped to the image).
  template <class VisitRun>
  void forEachRun(std::size_t firstPixel, std::size_t endPixel, VisitRun&& visit);

 private:
  /// Records the list's linear offsets as the run's and returns how many of
  /// the next pixels share it (the countdown to arm).
  ZVNEIGHBORHOOD_LOCAL std::size_t captureRun();
  /// The fast steps over the rest of a run of length pixels and the ordinary
  /// step after them, taken at once; rebuilds the list at the new pixel.
  void skipRun(std::size_t length);
  /// steps fast steps taken at once, leaving the subscripts current and the
  /// list moved along; clears the countdown.
  void finishRun(std::size_t steps);
  /// The list of the current pixel from the run's offsets.
  ZVNEIGHBORHOOD_LOCAL void moveListToPixel();

  std::int64_t maxDim0Offset;
  std::size_t fastStepsLeft;
  std::uint64_t reserved;
  std::size_t pendingDim0Steps;
  std::size_t stepCount;
  /// After an assignment of the base part: no pending steps, no countdown,
  /// and the new neighbors' reach.
  ZVNEIGHBORHOOD_LOCAL void restartAfterBaseAssignment();
  friend class NeighborhoodProcessor;

  /// The run's linear offsets (numInboundsNeighbors of them, those of the
  /// last rebuilt set) live in the base's runOffsetTable(), so that an
  /// assignment of the base part sizes them too.
};

template <class VisitRun>
void LinearTraversalNeighborhoodProcessor::forEachRun(std::size_t firstPixel,
                                                      std::size_t endPixel, VisitRun&& visit) {
  const std::size_t numPixels = getNumPixels();
  const std::size_t end = endPixel < numPixels ? endPixel : numPixels;
  if (firstPixel >= end) return;
  beginTraversal(firstPixel);
  const std::int64_t* const offsets = runOffsetTable();
  for (std::size_t pixel = firstPixel;;) {
    const std::size_t left = end - pixel;
    const std::size_t length = fastStepsLeft < left ? fastStepsLeft + 1 : left;
    visit(pixel, length, offsets, getNumInboundsNeighbors());
    pixel += length;
    if (pixel == end) {
      finishRun(length - 1);
      return;
    }
    skipRun(length);
  }
}

template <class Visit>
void LinearTraversalNeighborhoodProcessor::forEachPixel(std::size_t firstPixel,
                                                        std::size_t endPixel, Visit&& visit) {
  std::size_t* const list = inboundsList();
  forEachRun(firstPixel, endPixel,
             [list, &visit](std::size_t runStart, std::size_t runLength, const std::int64_t*,
                            std::size_t count) {
               // A run starts where the list was just rebuilt; along the run
               // every entry moves on by one.
               visit(runStart, static_cast<const std::size_t*>(list), count);
               const std::size_t runEnd = runStart + runLength;
               for (std::size_t pixel = runStart + 1; pixel != runEnd; ++pixel) {
                 shiftListByOne(list, count);
                 visit(pixel, static_cast<const std::size_t*>(list), count);
               }
             });
}

#endif
