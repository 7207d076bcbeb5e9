#ifndef ZVNEIGHBORHOOD_OPS_IMAGEVIEW_H
#define ZVNEIGHBORHOOD_OPS_IMAGEVIEW_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

// An N-dimensional image in memory the caller owns: the first element, its
// type, and per dimension (dimension 0 first, the fastest in the default
// column-major layout) the size and the stride, counted in elements. Strides
// may be negative and come in any order; a view never owns its data.
// Constructors throw std::invalid_argument for a null pointer to a non-empty
// image or a stride list of another length than the size list.
class ZVNEIGHBORHOOD_OPS_EXPORT ConstImageView {
 public:
  // Column-major and contiguous: strides 1, size[0], size[0] * size[1], ...
  ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes);
  ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes,
                 std::vector<std::ptrdiff_t> strides);
  template <class T>
  ConstImageView(const T* data, std::vector<std::size_t> sizes)
      : ConstImageView(static_cast<const void*>(data), ElementTypeOf<T>::value, std::move(sizes)) {}

  const void* data() const { return data_; }
  ElementType type() const { return type_; }
  std::size_t numDims() const { return sizes_.size(); }
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  const std::vector<std::ptrdiff_t>& strides() const { return strides_; }
  std::size_t numPixels() const;

 private:
  const void* data_;
  ElementType type_;
  std::vector<std::size_t> sizes_;
  std::vector<std::ptrdiff_t> strides_;
};

// The writable form; it converts to the read-only one. Its elements must be
// distinct: a zero stride on a dimension of size above 1 is refused (other
// self-overlapping layouts are the caller's to avoid).
class ZVNEIGHBORHOOD_OPS_EXPORT ImageView {
 public:
  ImageView(void* data, ElementType type, std::vector<std::size_t> sizes);
  ImageView(void* data, ElementType type, std::vector<std::size_t> sizes,
            std::vector<std::ptrdiff_t> strides);
  template <class T>
  ImageView(T* data, std::vector<std::size_t> sizes)
      : ImageView(static_cast<void*>(data), ElementTypeOf<T>::value, std::move(sizes)) {}

  void* data() const { return data_; }
  ElementType type() const { return view_.type(); }
  std::size_t numDims() const { return view_.numDims(); }
  const std::vector<std::size_t>& sizes() const { return view_.sizes(); }
  const std::vector<std::ptrdiff_t>& strides() const { return view_.strides(); }
  std::size_t numPixels() const { return view_.numPixels(); }
  operator const ConstImageView&() const { return view_; }

 private:
  void* data_;
  ConstImageView view_;
};

// An image that owns its elements, column-major and contiguous, zero-filled:
// what the operations return when the caller gives no output.
class ZVNEIGHBORHOOD_OPS_EXPORT Image {
 public:
  Image(ElementType type, std::vector<std::size_t> sizes);

  ImageView view() { return ImageView(storage_.data(), type_, sizes_); }
  ConstImageView view() const { return ConstImageView(storage_.data(), type_, sizes_); }
  ElementType type() const { return type_; }
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  template <class T>
  T* data() { return reinterpret_cast<T*>(storage_.data()); }
  template <class T>
  const T* data() const { return reinterpret_cast<const T*>(storage_.data()); }

 private:
  ElementType type_;
  std::vector<std::size_t> sizes_;
  // Whole 8-byte words, so that every element type is aligned.
  std::vector<std::uint64_t> storage_;
};

}  // namespace zvneighborhood::ops

#endif
