/*
 * Owns a flat buffer and views it as an image with or without gaps between pixels, so tests can
 * address the same pixels by index in both layouts.
 */
#ifndef ZVNEIGHBORHOOD_TESTS_OPS_STRIDEDSTORAGE_H
#define ZVNEIGHBORHOOD_TESTS_OPS_STRIDEDSTORAGE_H

#include <cstddef>
#include <utility>
#include <vector>

#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Pixels of type T stored with every stride doubled when strided.
template <class T>
struct Stored {
  Stored(std::vector<std::size_t> sizes_, bool strided_)
      : sizes(std::move(sizes_)), step(strided_ ? 2 : 1), storage(ElementTypeOf<T>::value, {capacity()}) {}
  // At least one element, even for an empty image.
  std::size_t capacity() const {
    std::size_t total = step;
    for (std::size_t size : sizes) total *= size;
    return total == 0 ? 1 : total;
  }
  ImageView view() {
    std::vector<std::ptrdiff_t> strides;
    // Sizes {3, 2} strided give strides 2 and 6, so pixel 5 sits at element 10, where at() looks.
    std::ptrdiff_t stride = step;
    for (std::size_t size : sizes) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    return ImageView(storage.data<T>(), ElementTypeOf<T>::value, sizes, strides);
  }
  T& at(std::size_t pixel) { return storage.data<T>()[pixel * step]; }

  // Declaration order matters: storage's initializer calls capacity(), which reads sizes and step.
  std::vector<std::size_t> sizes;
  std::size_t step;
  Image storage;
};

}  // namespace zvneighborhood::ops

#endif
