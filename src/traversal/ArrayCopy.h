#ifndef ZVNEIGHBORHOOD_SRC_TRAVERSAL_ARRAYCOPY_H
#define ZVNEIGHBORHOOD_SRC_TRAVERSAL_ARRAYCOPY_H

#include <algorithm>
#include <cstddef>
#include <memory>

namespace traversal {

// An array of count entries from array new, copied from source.
template <class T>
std::unique_ptr<T[]> copyOfArray(const T* source, std::size_t count) {
  std::unique_ptr<T[]> copy(new T[count]);
  std::copy_n(source, count, copy.get());
  return copy;
}

}  // namespace traversal

#endif
