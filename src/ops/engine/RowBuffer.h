#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWBUFFER_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWBUFFER_H

#include <cstddef>
#include <memory>
#include <new>

namespace zvneighborhood::ops {

// A fixed array of elements, bool included (std::vector<bool> has no data()).
// A size past memory throws std::bad_alloc from here rather than from the
// throwing operator new, which a sanitizer's allocator turns into an abort.
template <class T>
class RowBuffer {
 public:
  RowBuffer() = default;
  explicit RowBuffer(std::size_t size, T value = T()) : size_(size) {
    if (size == 0) return;
    elements_.reset(new (std::nothrow) T[size]);
    if (!elements_) throw std::bad_alloc();
    for (std::size_t i = 0; i < size; ++i) elements_[i] = value;
  }
  RowBuffer(const RowBuffer& other) : RowBuffer(other.size_) {
    for (std::size_t i = 0; i < size_; ++i) elements_[i] = other.elements_[i];
  }
  RowBuffer(RowBuffer&&) noexcept = default;
  RowBuffer& operator=(const RowBuffer& other) {
    if (this != &other) *this = RowBuffer(other);
    return *this;
  }
  RowBuffer& operator=(RowBuffer&&) noexcept = default;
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
