/*
 * Checks the shape and memory of image views as they are built, and sizes an image's own storage.
 * Constructors without strides derive column-major ones and then pass the same checks as those
 * with strides. The writable view builds a const view for these checks, keeps its own non-const
 * pointer and adds a rule on strides.
 */
#include "zvneighborhood/ops/ImageView.h"

#include <stdexcept>
#include <string>

#include "src/ops/engine/CheckedArithmetic.h"
#include "src/ops/engine/ViewExtent.h"

namespace zvneighborhood::ops {
namespace {

// 1, sizes[0], sizes[0] * sizes[1], ...; an empty image's product may pass
// kMaxExtent before it meets the size 0, and its strides from there on are
// 0 (no element lies there).
std::vector<std::ptrdiff_t> columnMajorStrides(const std::vector<std::size_t>& sizes) {
  std::vector<std::ptrdiff_t> strides(sizes.size(), 0);
  std::size_t stride = 1;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    // Stored before the multiplication, so sizes {3, 4, 5} give 1, 3, 12 and the full product 60
    // is no stride.
    strides[k] = static_cast<std::ptrdiff_t>(stride);
    if (!multiplyWithinExtent(stride, sizes[k], stride)) stride = 0;
  }
  return strides;
}

}  // namespace

// sizes is copied, not moved, because columnMajorStrides reads it in the same call and arguments
// have no fixed order of evaluation.
ConstImageView::ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes)
    : ConstImageView(data, type, sizes, columnMajorStrides(sizes)) {}

ConstImageView::ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes,
                               std::vector<std::ptrdiff_t> strides)
    : data_(data), type_(type), sizes_(std::move(sizes)), strides_(std::move(strides)) {
  if (strides_.size() != sizes_.size())
    throw std::invalid_argument("image view: " + std::to_string(strides_.size()) +
                                " strides for " + std::to_string(sizes_.size()) + " dimensions");
  numPixels_ = checkedPixelCount(sizes_);
  // An empty image may have null data, and its strides are checked only in number.
  if (numPixels_ == 0) return;
  checkedByteSpan(sizes_, strides_, elementSize(type_));
  if (data_ == nullptr) throw std::invalid_argument("image view: null data for a non-empty image");
}

ImageView::ImageView(void* data, ElementType type, std::vector<std::size_t> sizes)
    : data_(data), view_(data, type, std::move(sizes)) {}

ImageView::ImageView(void* data, ElementType type, std::vector<std::size_t> sizes,
                     std::vector<std::ptrdiff_t> strides)
    : data_(data), view_(data, type, std::move(sizes), std::move(strides)) {
  // A zero stride would make several coordinates write one element; a dimension of size 1 has a
  // single coordinate, so it may keep one.
  for (std::size_t k = 0; k < view_.numDims() && view_.numPixels() != 0; ++k)
    if (view_.strides()[k] == 0 && view_.sizes()[k] > 1)
      throw std::invalid_argument("writable image view: zero stride in dimension " +
                                  std::to_string(k) + " of size " +
                                  std::to_string(view_.sizes()[k]));
}

// Rounds the bytes up to whole 64-bit words: 9 bytes take (9 + 7) / 8 = 2.
Image::Image(ElementType type, std::vector<std::size_t> sizes)
    : type_(type),
      sizes_(std::move(sizes)),
      storage_((checkedProduct(checkedPixelCount(sizes_), elementSize(type), "image: the bytes") +
                sizeof(std::uint64_t) - 1) /
               sizeof(std::uint64_t)) {}

}  // namespace zvneighborhood::ops
