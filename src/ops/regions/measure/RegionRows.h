#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONROWS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONROWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/measure/RegionLookup.h"
#include "src/ops/regions/measure/RunScan.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// The rows (along dimension 0) of a measured image: the labels' and the
// values' strides, and the row count over dimensions 1 and up.
struct RegionGeometry {
  RegionGeometry(const Regions& regions, const ConstImageView* values);
  std::vector<std::size_t> sizes;
  std::vector<std::ptrdiff_t> labelStrides, valueStrides;
  std::size_t rowLength = 0, numRows = 0;
};

// One row handed to a measure: its first elements, the subscripts of
// dimensions 1 and up, and the position of its first pixel.
template <class L, class T>
struct RegionRow {
  const L* labels;
  std::ptrdiff_t labelStride;
  const T* values;
  std::ptrdiff_t valueStride;
  const std::int64_t* upperSubscripts;
  std::int64_t firstPosition;
};

// Calls visit(row) for rows firstRow to endRow - 1, checking stop between
// rows.
template <class L, class T, class Visit>
void walkRows(const RegionGeometry& geometry, const void* labels, const void* values,
              std::size_t firstRow, std::size_t endRow, StopCheck& stop, Visit&& visit) {
  if (firstRow >= endRow) return;
  const std::size_t rank = geometry.sizes.size();
  std::vector<std::int64_t> subscripts(rank > 1 ? rank - 1 : 1, 0);
  std::ptrdiff_t labelOffset = 0, valueOffset = 0;
  std::size_t rest = firstRow;
  for (std::size_t d = 1; d < rank; ++d) {
    subscripts[d - 1] = static_cast<std::int64_t>(rest % geometry.sizes[d]);
    rest /= geometry.sizes[d];
    labelOffset += subscripts[d - 1] * geometry.labelStrides[d];
    valueOffset += subscripts[d - 1] * geometry.valueStrides[d];
  }
  const bool owner = stop.inOwnerThread();
  for (std::size_t row = firstRow; row < endRow; ++row) {
    stop.checkpoint(owner, geometry.rowLength);
    visit(RegionRow<L, T>{static_cast<const L*>(labels) + labelOffset, geometry.labelStrides[0],
                          static_cast<const T*>(values) + valueOffset, geometry.valueStrides[0],
                          subscripts.data(),
                          static_cast<std::int64_t>(row * geometry.rowLength)});
    for (std::size_t d = 1; d < rank; ++d) {
      labelOffset += geometry.labelStrides[d];
      valueOffset += geometry.valueStrides[d];
      if (++subscripts[d - 1] < static_cast<std::int64_t>(geometry.sizes[d])) break;
      labelOffset -= subscripts[d - 1] * geometry.labelStrides[d];
      valueOffset -= subscripts[d - 1] * geometry.valueStrides[d];
      subscripts[d - 1] = 0;
    }
  }
}

// A label's bits as the unsigned integer of its width.
template <class L>
using LabelBits = std::conditional_t<sizeof(L) == 1, std::uint8_t,
                  std::conditional_t<sizeof(L) == 2, std::uint16_t,
                  std::conditional_t<sizeof(L) == 4, std::uint32_t, std::uint64_t>>>;

template <class L>
inline std::uint64_t repeatedBytes(L label) {
  LabelBits<L> bits;
  std::memcpy(&bits, &label, sizeof(L));
  constexpr std::uint64_t kRepeat = sizeof(L) == 1   ? 0x0101010101010101u
                                    : sizeof(L) == 2 ? 0x0001000100010001u
                                    : sizeof(L) == 4 ? 0x0000000100000001u
                                                     : 1u;
  return static_cast<std::uint64_t>(bits) * kRepeat;
}

inline std::uint64_t wordAt(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof(word));
  return word;
}

// Pixel by pixel from end on, one past the last label equal to label.
template <class L>
inline std::size_t finishRun(const L* labels, std::ptrdiff_t stride, std::size_t end, std::size_t length,
                             L label) {
  while (end < length && labels[static_cast<std::ptrdiff_t>(end) * stride] == label) ++end;
  return end;
}

// One past the last pixel from begin on whose label equals label. Where
// the labels are contiguous, 8 bytes at a time: the word's bits against the
// label's bytes repeated, the first differing label found from the lowest
// set bit of their difference (bitwise equal is equal, but for NaN, which
// never takes this path; floating-point labels go on pixel by pixel from
// there, for -0.0 equals 0.0); then pixel by pixel for the rest. Integer
// labels past the first words go on in vectors.
template <class L>
inline std::size_t runEnd(const L* labels, std::ptrdiff_t stride, std::size_t begin, std::size_t length,
                          L label) {
  std::size_t end = begin + 1;
  constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;  // the lowest bit, the first label
  if (kLittleEndian && stride == 1 && label == label) {
    constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(L);
    const std::uint64_t pattern = repeatedBytes(label);
    const auto differsAt = [&](std::size_t at) -> std::size_t {
      const std::uint64_t difference = wordAt(labels + at) ^ pattern;
      return difference ? static_cast<std::size_t>(__builtin_ctzll(difference)) / (8 * sizeof(L)) : kPerWord;
    };
    // Short runs end within the first words, word by word; long ones go on
    // in vectors (integers), or four words at a time, then word by word to
    // the one that differs.
    for (std::size_t word = 0; word < 4 && end + kPerWord <= length; ++word) {
      const std::size_t offset = differsAt(end);
      end += offset;
      if (offset < kPerWord) {
        if constexpr (!std::is_floating_point_v<L>) return end;
        return finishRun(labels, stride, end, length, label);
      }
    }
    if constexpr (!std::is_floating_point_v<L>) {
      LabelBits<L> bits;
      std::memcpy(&bits, &label, sizeof(L));
      return equalRunEnd(reinterpret_cast<const LabelBits<L>*>(labels), end, length, bits);
    } else {
      while (end + 4 * kPerWord <= length) {
        const L* at = labels + end;
        if ((wordAt(at) ^ pattern) | (wordAt(at + kPerWord) ^ pattern) | (wordAt(at + 2 * kPerWord) ^ pattern) |
            (wordAt(at + 3 * kPerWord) ^ pattern))
          break;
        end += 4 * kPerWord;
      }
      while (end + kPerWord <= length) {
        const std::size_t offset = differsAt(end);
        end += offset;
        if (offset < kPerWord) break;
      }
    }
  }
  return finishRun(labels, stride, end, length, label);
}

// Writes value over target[x * stride] for x from begin to end - 1: runs of
// kShortRun or more of a contiguous row in vectors, shorter ones in place,
// without the call to the vectors' loop.
constexpr std::size_t kShortRun = 16;

template <class T>
void writeRun(T* target, std::ptrdiff_t stride, std::size_t begin, std::size_t end, T value) {
  if (stride == 1 && end - begin >= kShortRun) {
    LabelBits<T> bits;
    std::memcpy(&bits, &value, sizeof(T));
    fillRun(reinterpret_cast<LabelBits<T>*>(target), begin, end, bits);
  } else if (stride == 1) {
    std::fill(target + begin, target + end, value);
  } else {
    for (std::size_t x = begin; x < end; ++x) target[static_cast<std::ptrdiff_t>(x) * stride] = value;
  }
}

// Calls visit(region, begin, end) for each run of equal labels of a row that
// belongs to a region (the whole row for Regions::wholeImage).
template <class L, class T, class Visit>
void forEachRun(const RegionRow<L, T>& row, std::size_t length, Regions::Kind kind,
                const RegionLookup<L>& lookup, Visit&& visit) {
  if (kind == Regions::Kind::wholeImage) {
    if (length) visit(std::int64_t{0}, std::size_t{0}, length);
    return;
  }
  std::size_t begin = 0;
  while (begin < length) {
    const L label = row.labels[static_cast<std::ptrdiff_t>(begin) * row.labelStride];
    const std::size_t end = runEnd(row.labels, row.labelStride, begin, length, label);
    const std::int64_t region = lookup(label);
    if (region >= 0) visit(region, begin, end);
    begin = end;
  }
}

}  // namespace zvneighborhood::ops

#endif
