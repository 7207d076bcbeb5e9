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
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace zvneighborhood::ops {

// Pixels begin to end - 1 of a row. Position is 32 bits wide wherever the
// rows are short enough, which halves the memory every run takes.
template <class Position>
struct Run {
  Position begin;
  Position end;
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

// Bit k: whether byte k of the eight at bytes is nonzero (little-endian).
inline std::uint64_t nonzeroByteBits(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
  const std::uint64_t high = (((word & low7) + low7) | word) & ~low7;
  // Gathers the eight high bits into the top byte, byte k to bit 56 + k.
  return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

// The runs of a contiguous row of one-byte pixels, 64 pixels at a time:
// the bits where the foreground mask changes are the runs' ends, so the
// cost follows the number of runs, with no branch per pixel.
template <class Position>
void appendByteRuns(const unsigned char* row, std::size_t n, std::vector<Run<Position>>& runs) {
  std::size_t begin = 0;
  std::uint64_t inside = 0;  // whether the pixel before the block is foreground
  std::size_t x0 = 0;
  for (; x0 + 64 <= n; x0 += 64) {
    std::uint64_t mask = 0;
    for (unsigned b = 0; b < 8; ++b) mask |= nonzeroByteBits(row + x0 + 8 * b) << (8 * b);
    std::uint64_t edges = mask ^ ((mask << 1) | inside);
    inside = mask >> 63;
    while (edges != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctzll(edges));
      edges &= edges - 1;
      if ((mask >> bit) & 1)
        begin = x0 + bit;
      else
        runs.push_back({static_cast<Position>(begin), static_cast<Position>(x0 + bit)});
    }
  }
  for (std::size_t x = x0; x < n; ++x) {
    const std::uint64_t pixel = row[x] != 0;
    if (pixel != inside) {
      if (pixel)
        begin = x;
      else
        runs.push_back({static_cast<Position>(begin), static_cast<Position>(x)});
      inside = pixel;
    }
  }
  if (inside) runs.push_back({static_cast<Position>(begin), static_cast<Position>(n)});
}

// Appends the runs of foreground pixels of row (n pixels, stride apart).
template <class T, class Position>
void appendForegroundRuns(const T* row, std::ptrdiff_t stride, std::size_t n, bool connected,
                          std::vector<Run<Position>>& runs) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if constexpr (sizeof(T) == 1) {
    if (stride == 1 && connected) {
      appendByteRuns(reinterpret_cast<const unsigned char*>(row), n, runs);
      return;
    }
  }
#endif
  std::size_t x = 0;
  while (x < n) {
    while (x < n && !(row[static_cast<std::ptrdiff_t>(x) * stride] != T(0))) ++x;
    if (x == n) return;
    const std::size_t begin = x++;
    if (connected)
      while (x < n && row[static_cast<std::ptrdiff_t>(x) * stride] != T(0)) ++x;
    runs.push_back({static_cast<Position>(begin), static_cast<Position>(x)});
  }
}

// Appends the runs of row's regions with their values.
template <class T, class Position>
void appendRegionRuns(const T* row, std::ptrdiff_t stride, std::size_t n, bool connected,
                      const Background<T>& background, std::vector<Run<Position>>& runs,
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
    runs.push_back({static_cast<Position>(begin), static_cast<Position>(x)});
    values.push_back(value);
  }
}

}  // namespace zvneighborhood::ops

#endif
