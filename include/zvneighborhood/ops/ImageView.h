#ifndef ZVNEIGHBORHOOD_OPS_IMAGEVIEW_H
#define ZVNEIGHBORHOOD_OPS_IMAGEVIEW_H

/// \file
/// \ingroup operations
/// Views of images in the caller's memory, and images that own theirs.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// A read-only N-dimensional image in memory the caller owns.
///
/// It holds the first element, its type, and per dimension (dimension 0
/// first, the fastest in the default column-major layout) the size and the
/// stride, counted in elements. Strides may be negative and come in any
/// order; a view never owns its data. Constructors throw
/// std::invalid_argument for a null pointer to a non-empty image or a stride
/// list of another length than the size list.
///
/// Size bounds, as the core's: no size may exceed 2^63 - 1, nor, in an
/// image with pixels, the pixel count or the bytes from the lowest- to the
/// highest-addressed element (its last byte included); constructors throw
/// std::length_error otherwise. An empty image (a size 0) bounds only its
/// sizes, and its strides are never read.
class ZVNEIGHBORHOOD_OPS_EXPORT ConstImageView {
 public:
  /// Column-major and contiguous: strides 1, size[0], size[0] * size[1], ...
  /// (in an empty image, 0 from where the product would pass 2^63 - 1).
  ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes);
  /// Any layout: element (i0, i1, ...) lies at data + sum of ik * strides[k]
  /// elements.
  ConstImageView(const void* data, ElementType type, std::vector<std::size_t> sizes,
                 std::vector<std::ptrdiff_t> strides);
  /// Column-major and contiguous, the type taken from T.
  template <class T>
  ConstImageView(const T* data, std::vector<std::size_t> sizes)
      : ConstImageView(static_cast<const void*>(data), ElementTypeOf<T>::value, std::move(sizes)) {}

  /// The element at subscripts (0, 0, ...).
  const void* data() const { return data_; }
  /// The element type.
  ElementType type() const { return type_; }
  /// The number of dimensions (the rank).
  std::size_t numDims() const { return sizes_.size(); }
  /// The size of each dimension, dimension 0 first.
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  /// The stride of each dimension in elements, dimension 0 first.
  const std::vector<std::ptrdiff_t>& strides() const { return strides_; }
  /// The product of the sizes.
  std::size_t numPixels() const { return numPixels_; }

 private:
  const void* data_;
  ElementType type_;
  std::vector<std::size_t> sizes_;
  std::vector<std::ptrdiff_t> strides_;
  std::size_t numPixels_ = 0;
};

/// \ingroup operations
/// A writable N-dimensional image in memory the caller owns; it converts to
/// the read-only ConstImageView, whose constructors it shares.
///
/// Its elements must be distinct: a zero stride on a dimension of size above
/// 1 is refused (other self-overlapping layouts are the caller's to avoid).
class ZVNEIGHBORHOOD_OPS_EXPORT ImageView {
 public:
  /// Column-major and contiguous.
  ImageView(void* data, ElementType type, std::vector<std::size_t> sizes);
  /// Any layout of distinct elements, strides in elements.
  ImageView(void* data, ElementType type, std::vector<std::size_t> sizes,
            std::vector<std::ptrdiff_t> strides);
  /// Column-major and contiguous, the type taken from T.
  template <class T>
  ImageView(T* data, std::vector<std::size_t> sizes)
      : ImageView(static_cast<void*>(data), ElementTypeOf<T>::value, std::move(sizes)) {}

  /// The element at subscripts (0, 0, ...).
  void* data() const { return data_; }
  /// The element type.
  ElementType type() const { return view_.type(); }
  /// The number of dimensions (the rank).
  std::size_t numDims() const { return view_.numDims(); }
  /// The size of each dimension, dimension 0 first.
  const std::vector<std::size_t>& sizes() const { return view_.sizes(); }
  /// The stride of each dimension in elements, dimension 0 first.
  const std::vector<std::ptrdiff_t>& strides() const { return view_.strides(); }
  /// The product of the sizes.
  std::size_t numPixels() const { return view_.numPixels(); }
  /// The same image, read-only.
  operator const ConstImageView&() const { return view_; }

 private:
  void* data_;
  ConstImageView view_;
};

/// \ingroup operations
/// An image that owns its elements, column-major and contiguous: what the
/// operations return when the caller gives no output.
class ZVNEIGHBORHOOD_OPS_EXPORT Image {
 public:
  /// Zero-filled; std::bad_alloc when memory runs out, std::length_error
  /// beyond the views' size bounds.
  Image(ElementType type, std::vector<std::size_t> sizes);

  /// A writable view of the whole image.
  ImageView view() { return ImageView(storage_.data(), type_, sizes_); }
  /// A read-only view of the whole image.
  ConstImageView view() const { return ConstImageView(storage_.data(), type_, sizes_); }
  /// The element type.
  ElementType type() const { return type_; }
  /// The size of each dimension, dimension 0 first.
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  /// The elements as T, which should match type().
  template <class T>
  T* data() { return reinterpret_cast<T*>(storage_.data()); }
  /// The elements as T, read-only.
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
