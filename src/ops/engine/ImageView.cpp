#include "zvneighborhood/ops/ImageView.h"

#include <stdexcept>
#include <string>

namespace zvneighborhood::ops {
namespace {

std::vector<std::ptrdiff_t> columnMajorStrides(const std::vector<std::size_t>& sizes) {
  std::vector<std::ptrdiff_t> strides(sizes.size());
  std::ptrdiff_t stride = 1;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    strides[k] = stride;
    stride *= static_cast<std::ptrdiff_t>(sizes[k]);
  }
  return strides;
}

std::size_t productOf(const std::vector<std::size_t>& sizes) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  return total;
}

}  // namespace

ConstImageView::ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes)
    : ConstImageView(data, type, sizes, columnMajorStrides(sizes)) {}

ConstImageView::ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes,
                               std::vector<std::ptrdiff_t> strides)
    : data_(data), type_(type), sizes_(std::move(sizes)), strides_(std::move(strides)) {
  if (strides_.size() != sizes_.size())
    throw std::invalid_argument("image view: " + std::to_string(strides_.size()) +
                                " strides for " + std::to_string(sizes_.size()) + " dimensions");
  if (data_ == nullptr && numPixels() != 0)
    throw std::invalid_argument("image view: null data for a non-empty image");
}

std::size_t ConstImageView::numPixels() const { return productOf(sizes_); }

ImageView::ImageView(void* data, ElementType type, std::vector<std::size_t> sizes)
    : data_(data), view_(data, type, std::move(sizes)) {}

ImageView::ImageView(void* data, ElementType type, std::vector<std::size_t> sizes,
                     std::vector<std::ptrdiff_t> strides)
    : data_(data), view_(data, type, std::move(sizes), std::move(strides)) {
  for (std::size_t k = 0; k < view_.numDims() && view_.numPixels() != 0; ++k)
    if (view_.strides()[k] == 0 && view_.sizes()[k] > 1)
      throw std::invalid_argument("writable image view: zero stride in dimension " +
                                  std::to_string(k) + " of size " +
                                  std::to_string(view_.sizes()[k]));
}

Image::Image(ElementType type, std::vector<std::size_t> sizes)
    : type_(type),
      sizes_(std::move(sizes)),
      storage_((productOf(sizes_) * elementSize(type) + sizeof(std::uint64_t) - 1) /
               sizeof(std::uint64_t)) {}

}  // namespace zvneighborhood::ops
