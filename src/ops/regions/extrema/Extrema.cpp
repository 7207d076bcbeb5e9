/*
 * Marks pixels of an image in a caller-supplied uint8 image of the same job, one byte per pixel.
 * Both entry points check their arguments before anything is written, then dispatch on the element
 * type so that the inner loops run on typed pixels. One leaves the search to RegionalExtrema; the
 * other clears the flags and grows a region outward from a seed, with the flags doubling as its
 * record of visited pixels.
 */
#include "zvneighborhood/ops/Extrema.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/extrema/RegionalExtrema.h"
#include "src/ops/regions/walk/RegionArguments.h"

namespace zvneighborhood::ops {
namespace {

// The pixels joined to seed through values in [low, high], the seed with
// them, by a first-in first-out flood over the walker.
template <class T>
void flood(const T* image, unsigned char* flags, const std::vector<std::size_t>& sizes,
           const std::vector<Neighborhood::Offsets>& offsets, std::size_t seed, T low, T high,
           StopCheck& stop) {
  NeighborWalker walker(offsets, sizes);
  // Entries are never removed: i is the head, so the queue ends up holding the whole region, one
  // index per pixel.
  std::vector<std::size_t> queue(1, seed);
  // The seed's own value is not tested, so it is marked even when it lies outside [low, high].
  flags[seed] = 1;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    stop.checkpoint(walker.numOffsets() + 1);
    walker.forEach(queue[i], [&](std::size_t q) {
      // Marking before queueing lets a pixel enter only once, however many neighbours reach it.
      // With low 3 and high 5, a 5 joins and a 6 does not; NaN fails both comparisons and stays
      // out.
      if (flags[q] || !(low <= image[q] && image[q] <= high)) return;
      flags[q] = 1;
      queue.push_back(q);
    });
  }
}

}  // namespace

void regionalExtrema(const ConstImageView& image, const ImageView& flags,
                     const Footprint& footprint, ExtremumKind kind, ImageEdge edge,
                     const Cancellation& cancellation) {
  const char* const operation = "regionalExtrema";
  checkRegionImage(operation, image, footprint);
  checkRegionCompanion(operation, "flags", image, flags, ElementType::uint8);
  StopCheck stop(cancellation);
  const std::vector<Neighborhood::Offsets> offsets = nonzeroOffsets(footprint);
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    const T* const pixels = static_cast<const T*>(image.data());
    unsigned char* const marks = static_cast<unsigned char*>(flags.data());
    if (kind == ExtremumKind::maxima)
      RegionalExtrema<T, true>(pixels, marks, image.sizes(), offsets, edge, cancellation, stop)
          .run();
    else
      RegionalExtrema<T, false>(pixels, marks, image.sizes(), offsets, edge, cancellation, stop)
          .run();
  });
}

void floodRegion(const ConstImageView& image, const ImageView& flags, const Footprint& footprint,
                 std::size_t seed, const void* low, const void* high,
                 const Cancellation& cancellation) {
  const char* const operation = "floodRegion";
  checkRegionImage(operation, image, footprint);
  checkRegionCompanion(operation, "flags", image, flags, ElementType::uint8);
  // On an empty image this rejects every seed, 0 included.
  if (seed >= image.numPixels())
    throw std::invalid_argument(std::string(operation) + ": the seed lies outside the image");
  unsigned char* const marks = static_cast<unsigned char*>(flags.data());
  // Must precede the flood, which would take a leftover nonzero flag for a visited pixel.
  std::fill(marks, marks + image.numPixels(), static_cast<unsigned char>(0));
  StopCheck stop(cancellation);
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    // low and high must each point to a value of the image's own element type, since they are read
    // as T.
    flood<T>(static_cast<const T*>(image.data()), marks, image.sizes(), nonzeroOffsets(footprint),
             seed, *static_cast<const T*>(low), *static_cast<const T*>(high), stop);
  });
}

}  // namespace zvneighborhood::ops
