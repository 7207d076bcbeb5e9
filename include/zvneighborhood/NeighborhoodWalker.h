#ifndef ZVNEIGHBORHOOD_NEIGHBORHOODWALKER_H
#define ZVNEIGHBORHOOD_NEIGHBORHOODWALKER_H

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/export.h"

// Stands on one pixel of an N-dimensional image at a time (column-major,
// dimension 0 fastest) and hands out, one per query and in neighbor order, the
// linear indices of those neighbors of a neighborhood that lie inside the
// image. It works in the larger of the neighborhood's and the image's
// dimension counts: missing image dimensions have size 1, missing neighbor
// offsets are 0.
//
// Its tables come from the host allocator koMallocEx and go back through
// koFreeEx; when an allocation fails, construction releases what it took and
// throws a default-constructed std::exception. Nothing else raises.
//
// A forward scan:
//   walker.initForwardPixelScan();
//   for (size_t p = 0; p < pixelCount; ++p) {
//     while (walker.getNextInboundsNeighbor(&index, nullptr)) use(index);
//     walker.incrementLocation();
//   }
class ZVNEIGHBORHOOD_EXPORT NeighborhoodWalker {
 public:
  // imageSize holds numImageDims sizes, dimension 0 first (unchecked; null
  // only when numImageDims is 0); it and nhood are copied. The new walker is
  // not positioned.
  NeighborhoodWalker(const Neighborhood& nhood, const std::size_t* imageSize,
                     const std::size_t& numImageDims);
  // The same tables in arrays of its own; the copy is not positioned.
  NeighborhoodWalker(const NeighborhoodWalker& other);
  NeighborhoodWalker& operator=(const NeighborhoodWalker&) = delete;
  ~NeighborhoodWalker();

  // Stands on pixel location. Unchecked: location must be below the pixel
  // count; past it the top subscript lies at or beyond its size.
  void setLocation(std::size_t location);
  // Stands on pixel 0.
  void initForwardPixelScan();
  // Moves to the next pixel in linear order. Past the last pixel the top
  // subscript simply grows beyond its size; it never wraps.
  void incrementLocation();
  // Reports the current pixel's next in-bounds neighbor: its linear index in
  // *index and, when neighborNumber is not null, its position in the
  // neighborhood. Returns false once none is left, until repositioned.
  bool getNextInboundsNeighbor(std::size_t* index, std::size_t* neighborNumber);

  // Live views of the current pixel's linear index and subscripts; they stay
  // valid while the walker lives.
  std::size_t* getPixelOffset();
  std::size_t* getCenterCoords();
  // True once positioned, false once a query found no further neighbor.
  bool hasMoreNeighbors() const;

 private:
  void takeArrays();
  void releaseArrays() noexcept;
  void updateInteriorFlags();
  // Reports neighbor i, or that none is left when i is numNeighbors.
  bool report(std::size_t i, std::size_t* index, std::size_t* neighborNumber);
  // The query where some neighbor may lie outside: tests from nextNeighbor
  // on. Out of line, so that the interior query stays a short leaf.
  [[gnu::noinline]] bool reportTestedNeighbor(std::size_t* index, std::size_t* neighborNumber);

  std::int64_t* subscriptOffsets;  // numNeighbors rows of numDims offsets
  std::int64_t* linearOffsets;     // numNeighbors
  std::size_t* imageSize;          // numDims
  std::size_t* centerCoords;       // numDims
  std::size_t* strides;            // numDims + 1; the last is the pixel count
  std::size_t pixelOffset;
  std::size_t nextNeighbor;
  std::size_t numNeighbors;
  std::size_t numDims;
  bool moreNeighbors;
  // Per dimension k, the subscripts at which the whole neighborhood lies
  // inside the image: interiorBounds[k] <= c < interiorBounds[numDims + k].
  std::size_t* interiorBounds;  // 2 * numDims
  // Dimensions 1 and up of the current pixel lie in their interior ranges;
  // changes only when dimension 0 carries.
  bool interiorAboveDim0;
  // The whole neighborhood of the current pixel lies inside the image, so a
  // query needs no bounds test.
  bool interiorPixel;
};

#endif
