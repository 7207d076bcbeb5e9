#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWBUFFER_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWBUFFER_H

#include <cstddef>
#include <memory>

namespace zvneighborhood::ops {

// A fixed array of elements, bool included (std::vector<bool> has no data()).
template <class T>
class RowBuffer {
 public:
  RowBuffer() = default;
  explicit RowBuffer(std::size_t size, T value = T())
      : size_(size), elements_(size == 0 ? nullptr : new T[size]) {
    for (std::size_t i = 0; i < size; ++i) elements_[i] = value;
  }
  T* data() { return elements_.get(); }
  const T* data() const { return elements_.get(); }
  T& operator[](std::size_t i) { return elements_[i]; }
  const T& operator[](std::size_t i) const { return elements_[i]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::size_t size_ = 0;
  std::unique_ptr<T[]> elements_;
};

}  // namespace zvneighborhood::ops

#endif
