/*
 * Presents a block of reused memory as a writable image.
 */
#include "src/ops/engine/IntermediateImage.h"

namespace zvneighborhood::ops {
namespace {

std::size_t bytesFor(ElementType type, const std::vector<std::size_t>& sizes) {
  std::size_t bytes = elementSize(type);
  // Sizes {3, 4} of an 8-byte element take 96 bytes; a size of 0 gives 0.
  for (std::size_t size : sizes) bytes *= size;
  return bytes;
}

}  // namespace

IntermediateImage::IntermediateImage(ElementType type, const std::vector<std::size_t>& sizes)
    : type_(type), sizes_(sizes), memory_(bytesFor(type, sizes)) {}

ImageView IntermediateImage::view() const { return ImageView(memory_.data(), type_, sizes_); }

}  // namespace zvneighborhood::ops
