#ifndef ZVNEIGHBORHOOD_NEIGHBORHOODWALKER_H
#define ZVNEIGHBORHOOD_NEIGHBORHOODWALKER_H

/// \file
/// \ingroup traversal
/// The walker: one in-bounds neighbor per query.

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/detail/NeighborOffsets.h"
#include "zvneighborhood/export.h"

// Lays the query's untested case out of the caller's loop, so that the
// common case costs one taken branch per neighbor. Undefined at the end.
#if defined(__GNUC__) || defined(__clang__)
#define ZVNEIGHBORHOOD_UNLIKELY(condition) __builtin_expect(static_cast<bool>(condition), 0)
#else
#define ZVNEIGHBORHOOD_UNLIKELY(condition) (condition)
#endif

/// \ingroup traversal
/// Hands out a pixel's in-bounds neighbors one query at a time.
///
/// Stands on one pixel of an N-dimensional image at a time (column-major,
/// dimension 0 fastest) and hands out, one per query and in neighbor order, the
/// linear indices of those neighbors of a neighborhood that lie inside the
/// image. It works in the larger of the neighborhood's and the image's
/// dimension counts: missing image dimensions have size 1, missing neighbor
/// offsets are 0.
///
/// Its five tables come from the host allocator koMallocEx and go back
/// through koFreeEx; when an allocation fails, or a table's byte count does not
/// fit in 64 bits, construction releases what it took and throws a
/// default-constructed std::exception.
///
/// Supported images: every size, and the pixel count (the product of the
/// sizes), at most 2^63 - 1 (zvneighborhood::detail::kMaxImagePixels); the
/// constructor refuses larger ones with std::length_error before it takes any
/// memory. Nothing else raises.
///
/// A forward scan:
/// \code
///   walker.initForwardPixelScan();
///   for (size_t p = 0; p < pixelCount; ++p) {
///     while (walker.getNextInboundsNeighbor(&index, nullptr)) use(index);
///     walker.incrementLocation();
///   }
/// \endcode
class ZVNEIGHBORHOOD_EXPORT NeighborhoodWalker {
 public:
  /// imageSize holds numImageDims sizes, dimension 0 first (unchecked; null
  /// only when numImageDims is 0); it and nhood are copied. Every neighbor must
  /// have nhood's dimension count of offsets, as addNeighbor ensures (a record
  /// left behind by DimMismatch breaks this). The new walker is not positioned.
  NeighborhoodWalker(const Neighborhood& nhood, const std::size_t* imageSize,
                     const std::size_t& numImageDims);
  /// The same tables in arrays of its own; the copy is not positioned.
  NeighborhoodWalker(const NeighborhoodWalker& other);
  NeighborhoodWalker& operator=(const NeighborhoodWalker&) = delete;
  ~NeighborhoodWalker();

  /// Stands on pixel location. Unchecked: location must be below the pixel
  /// count; past it the top subscript lies at or beyond its size.
  void setLocation(std::size_t location);
  /// Stands on pixel 0.
  void initForwardPixelScan();
  /// Moves to the next pixel in linear order. Past the last pixel the top
  /// subscript simply grows beyond its size; it never wraps.
  ///
  /// This and the query below run at every pixel and neighbor, so they are
  /// inline; marked for export, since inline members are hidden otherwise,
  /// the library also provides them under their names.
  ZVNEIGHBORHOOD_EXPORT void incrementLocation() {
    ++pixelOffset;
    nextNeighbor = 0;
    moreNeighbors = true;
    if (numDims == 0) return;
    const std::size_t c0 = ++centerCoords[0];
    if (c0 == imageSize[0] && numDims > 1) {
      carryIntoHigherDims();
      return;
    }
    untestedNeighbors = c0 >= untestedDim0Begin && c0 < untestedDim0End ? numNeighbors : 0;
  }
  /// Reports the current pixel's next in-bounds neighbor: its linear index in
  /// *index and, when neighborNumber is not null, its position in the
  /// neighborhood. Returns false once none is left, until repositioned.
  ZVNEIGHBORHOOD_EXPORT bool getNextInboundsNeighbor(std::size_t* index,
                                                     std::size_t* neighborNumber) {
    // Where the whole neighborhood lies inside the image, the neighbors need
    // no test, and past them none is left. Nothing here calls out of line,
    // so that a caller's loop around the query keeps its values in
    // registers.
    std::size_t i = nextNeighbor;
    if (ZVNEIGHBORHOOD_UNLIKELY(i >= untestedNeighbors)) {
      while (i < numNeighbors && !neighborInBounds(i)) ++i;
      if (i >= numNeighbors) {
        moreNeighbors = false;
        return false;
      }
    }
    *index = pixelOffset + static_cast<std::size_t>(linearOffsets[i]);
    if (neighborNumber != nullptr) *neighborNumber = i;
    nextNeighbor = i + 1;
    return true;
  }

  /// Live view of the current pixel's linear index, valid while the walker
  /// lives.
  std::size_t* getPixelOffset();
  /// Live view of the current pixel's numDims subscripts, valid while the
  /// walker lives.
  std::size_t* getCenterCoords();
  /// True once positioned, false once a query found no further neighbor.
  bool hasMoreNeighbors() const;

 private:
  ZVNEIGHBORHOOD_LOCAL void takeArrays();
  ZVNEIGHBORHOOD_LOCAL void releaseArrays() noexcept;
  /// Sets the untested dimension-0 range of the current row and whether the
  /// current pixel lies in it; the subscripts must be current.
  ZVNEIGHBORHOOD_LOCAL void updateUntestedRange();
  /// The step's carry from dimension 0 into the higher dimensions.
  void carryIntoHigherDims();
  /// Neighbor i lies inside the image at the current subscripts.
  bool neighborInBounds(std::size_t i) const {
    return zvneighborhood::detail::isInbounds(centerCoords, subscriptOffsets + i * numDims,
                                              imageSize, numDims);
  }

  std::int64_t* subscriptOffsets = nullptr;  // numNeighbors rows of numDims offsets
  std::int64_t* linearOffsets = nullptr;     // numNeighbors
  std::size_t* imageSize = nullptr;          // numDims, then the interior bounds
  std::size_t* centerCoords = nullptr;       // numDims
  std::size_t* strides = nullptr;            // numDims + 1; the last is the pixel count
  std::size_t pixelOffset = 0;
  std::size_t nextNeighbor = 0;
  std::size_t numNeighbors;
  std::size_t numDims;
  bool moreNeighbors = false;
  /// Per dimension k, the subscripts at which the whole neighborhood lies
  /// inside the image: interiorBounds[k] <= c < interiorBounds[numDims + k].
  /// They share imageSize's block, so that the walker owns five.
  std::size_t* interiorBounds = nullptr;  // 2 * numDims
  /// The dimension-0 subscripts in the current row at which the whole
  /// neighborhood lies inside the image: untestedDim0Begin <= c <
  /// untestedDim0End, an empty range where dimensions 1 and up are not in
  /// their interior ranges. Changes only when dimension 0 carries.
  std::size_t untestedDim0Begin = 0;
  std::size_t untestedDim0End = 0;
  /// Neighbors below this number are in bounds without a test: all of them
  /// where the whole neighborhood of the current pixel lies inside the image,
  /// none elsewhere.
  std::size_t untestedNeighbors = 0;
};

#undef ZVNEIGHBORHOOD_UNLIKELY

#endif
