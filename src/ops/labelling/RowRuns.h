#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_ROWRUNS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_ROWRUNS_H

// Cutting one row of an image into runs: stretches of pixels along
// dimension 0 that are connected by themselves. A run of a binary image is
// a maximal stretch of nonzero pixels; a run of a label image a maximal
// stretch of one value other than the background. When consecutive pixels
// are not neighbors, every run is one pixel.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace zvneighborhood::ops {

// Pixels begin to end - 1 of a row.
struct Run {
  std::size_t begin;
  std::size_t end;
};

// Equality of region values: exact, with NaN equal to NaN.
template <class T>
bool sameValue(T a, T b) {
  if constexpr (std::is_floating_point_v<T>)
    return a == b || (a != a && b != b);
  else
    return a == b;
}

// The background value as an element of type T, when T can hold it.
template <class T>
struct Background {
  explicit Background(double value) {
    if constexpr (std::is_same_v<T, bool>) {
      present = value == 0.0 || value == 1.0;
      element = value == 1.0;
    } else if constexpr (std::is_floating_point_v<T>) {
      element = static_cast<T>(value);
      present = std::isnan(value) || static_cast<double>(element) == value;
    } else {
      // The range test in double: both limits are exact powers of two (or
      // zero), so a value that passes converts without overflow.
      const double low = static_cast<double>(std::numeric_limits<T>::min());
      const double high = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
      present = std::floor(value) == value && value >= low && value < high;
      element = present ? static_cast<T>(value) : T();
    }
  }
  bool matches(T v) const { return present && sameValue(v, element); }

  bool present = false;
  T element = T();
};

// Appends the runs of foreground pixels of row (n pixels, stride apart).
template <class T>
void appendForegroundRuns(const T* row, std::ptrdiff_t stride, std::size_t n, bool connected,
                          std::vector<Run>& runs) {
  std::size_t x = 0;
  while (x < n) {
    while (x < n && !(row[static_cast<std::ptrdiff_t>(x) * stride] != T(0))) ++x;
    if (x == n) return;
    const std::size_t begin = x++;
    if (connected)
      while (x < n && row[static_cast<std::ptrdiff_t>(x) * stride] != T(0)) ++x;
    runs.push_back({begin, x});
  }
}

// Appends the runs of row's regions with their values.
template <class T>
void appendRegionRuns(const T* row, std::ptrdiff_t stride, std::size_t n, bool connected,
                      const Background<T>& background, std::vector<Run>& runs,
                      std::vector<T>& values) {
  std::size_t x = 0;
  while (x < n) {
    const T value = row[static_cast<std::ptrdiff_t>(x) * stride];
    if (background.matches(value)) {
      ++x;
      continue;
    }
    const std::size_t begin = x++;
    if (connected)
      while (x < n && sameValue(row[static_cast<std::ptrdiff_t>(x) * stride], value)) ++x;
    runs.push_back({begin, x});
    values.push_back(value);
  }
}

}  // namespace zvneighborhood::ops

#endif
