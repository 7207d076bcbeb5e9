/*
 * Argument checks shared by operations that walk pixels by linear index, and the extraction of a
 * footprint's offsets without its centre. Both image checks rest on isContiguous and throw at the
 * first condition that fails.
 */
#include "src/ops/regions/walk/RegionArguments.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "src/ops/engine/Arguments.h"

namespace zvneighborhood::ops {

// The stride of a dimension of size 1 is ignored, as it is never stepped along: sizes 4, 1, 3 with
// strides 1, 99, 4 pass.
bool isContiguous(const ConstImageView& view) {
  std::ptrdiff_t stride = 1;
  for (std::size_t k = 0; k < view.numDims(); ++k) {
    if (view.sizes()[k] != 1 && view.strides()[k] != stride) return false;
    stride *= static_cast<std::ptrdiff_t>(view.sizes()[k]);
  }
  return true;
}

void checkRegionImage(const char* operation, const ConstImageView& image,
                      const Footprint& footprint) {
  // There is no separate output here, so the image stands in for both.
  checkLocalOperation(operation, image, image, footprint);
  if (!isContiguous(image))
    throw std::invalid_argument(std::string(operation) +
                                ": the image must be contiguous and column-major");
}

void checkRegionCompanion(const char* operation, const char* what, const ConstImageView& image,
                          const ConstImageView& companion, ElementType type) {
  const std::string name = std::string(operation) + ": the " + what;
  if (companion.sizes() != image.sizes())
    throw std::invalid_argument(name + " differ from the image in sizes");
  if (companion.type() != type)
    throw std::invalid_argument(name + " must be of type " + elementTypeName(type));
  if (!isContiguous(companion))
    throw std::invalid_argument(name + " must be contiguous and column-major");
}

// One nonzero coordinate is enough to keep an offset: (0, -1) stays, (0, 0) goes. Repeated offsets
// stay repeated.
std::vector<Neighborhood::Offsets> nonzeroOffsets(const Footprint& footprint) {
  std::vector<Neighborhood::Offsets> offsets;
  for (const Neighborhood::Offsets& offset : footprint.offsets()) {
    bool zero = true;
    for (std::int64_t c : offset) zero = zero && c == 0;
    if (!zero) offsets.push_back(offset);
  }
  return offsets;
}

}  // namespace zvneighborhood::ops
