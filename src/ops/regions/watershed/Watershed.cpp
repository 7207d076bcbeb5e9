/*
 * Checks the arguments of a marker flooding and hands it over to a MarkerFlood of the image's
 * element type, which works on the caller's label buffer. The checks come first, so a rejected
 * call has run no flood. The mask passed on is either the caller's own buffer, possibly null, or a
 * private copy when a watershed line is wanted.
 */
#include "zvneighborhood/ops/Watershed.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/walk/RegionArguments.h"
#include "src/ops/regions/watershed/MarkerFlood.h"
#include "src/ops/regions/watershed/MarkerFloodUnits.h"

namespace zvneighborhood::ops {
namespace {

const char* const kOperation = "watershed";

}  // namespace

void watershed(const ConstImageView& image, const ImageView& labels, const Footprint& footprint,
               const WatershedOptions& options, const Cancellation& cancellation) {
  checkRegionImage(kOperation, image, footprint);
  checkRegionCompanion(kOperation, "labels", image, labels, ElementType::int32);
  if (options.mask) checkRegionCompanion(kOperation, "mask", image, *options.mask, ElementType::uint8);
  if (overlaps(labels, image) || (options.mask && overlaps(labels, *options.mask)))
    throw std::invalid_argument(std::string(kOperation) + ": the labels overlap an input");
  // Negated so that NaN, which fails every comparison, is rejected too; a plain "< 0" would let it
  // through.
  if (!(options.compactness >= 0))
    throw std::invalid_argument(std::string(kOperation) + ": the compactness is negative or NaN");
  const std::size_t total = image.numPixels();
  // The watershed line clears the mask where it passes: a copy.
  std::vector<unsigned char> maskCopy;
  const unsigned char* given =
      options.mask ? static_cast<const unsigned char*>(options.mask->data()) : nullptr;
  // Only constness is dropped: without a watershed line this is still the caller's input, which
  // the flood must not write to.
  unsigned char* mask = const_cast<unsigned char*>(given);
  if (options.watershedLine) {
    // Without a given mask every pixel takes part; a given one is brought to 0 or 1, so 255
    // becomes 1.
    maskCopy.assign(total, 1);
    if (given)
      for (std::size_t p = 0; p < total; ++p) maskCopy[p] = given[p] != 0;
    mask = maskCopy.data();
  }
  StopCheck stop(cancellation);
  const std::vector<Neighborhood::Offsets> offsets = nonzeroOffsets(footprint);
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    MarkerFlood<T>(static_cast<const T*>(image.data()), static_cast<std::int32_t*>(labels.data()),
                   mask, image.sizes(), offsets, options.compactness, options.watershedLine,
                   options.markerTies, stop)
        .run(options.threads, cancellation);
  });
}

}  // namespace zvneighborhood::ops
