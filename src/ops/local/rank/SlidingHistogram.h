#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_SLIDINGHISTOGRAM_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_SLIDINGHISTOGRAM_H

// The rank of a window of 8- or 16-bit values (or of ranks among an image's
// levels) as it slides along dimension 0, whatever the footprint's size (Huang's filter, with a coarse level for
// 16-bit values as Perreault and Hebert add): a histogram of the window's values, updated by
// the values that enter and leave at each step, and the answer's position
// in it, which moves with the updates, a coarse bin at a time when it moves
// far.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "src/ops/local/rank/HistogramKey.h"

namespace zvneighborhood::ops {

// A maximal set of one footprint row's neighbors at consecutive
// dimension-0 shifts first to last: stepping from x to x + 1 drops
// row[x + first] and takes row[x + 1 + last].
template <class T>
struct ShiftRun {
  const T* row;
  std::ptrdiff_t first;
  std::ptrdiff_t last;
};

template <class T>
class SlidingHistogram {
  static constexpr unsigned kCoarseShift = 8;
  static constexpr std::size_t kCoarseWidth = std::size_t{1} << kCoarseShift;

 public:
  // Values map to keys 0 to numKeys - 1 in order: every 8- or 16-bit value
  // by default, ranks below numKeys for 32-bit T.
  explicit SlidingHistogram(std::size_t numKeys = std::size_t{1} << (8 * (sizeof(T) > 2 ? 2 : sizeof(T))))
      : fine_(roundedUp(numKeys), 0), coarse_(kCoarse ? roundedUp(numKeys) >> kCoarseShift : 0, 0) {}

  // out[x] = the rank-th smallest value of the window at x, for
  // begin <= x < end (begin < end), the window being the runs' values.
  void rankAlongRow(const ShiftRun<T>* runs, std::size_t numRuns, std::size_t rank, T* out,
                    std::size_t begin, std::size_t end) {
    // The answer's key and the count of keys under it live in registers:
    // as members, every update would go through memory.
    Position at{fine_.data(), coarse_.data(), 0, 0};
    const auto start = static_cast<std::ptrdiff_t>(begin);
    for (std::size_t r = 0; r < numRuns; ++r)
      for (std::ptrdiff_t s = runs[r].first; s <= runs[r].last; ++s) at.add(runs[r].row[start + s]);
    for (std::size_t x = begin;; ++x) {
      at.settle(rank);
      out[x] = valueOf(at.key);
      if (x + 1 == end) break;
      const auto here = static_cast<std::ptrdiff_t>(x);
      for (std::size_t r = 0; r < numRuns; ++r) {
        at.remove(runs[r].row[here + runs[r].first]);
        at.add(runs[r].row[here + 1 + runs[r].last]);
      }
    }
    // Empty again for the next row.
    const auto last = static_cast<std::ptrdiff_t>(end - 1);
    for (std::size_t r = 0; r < numRuns; ++r)
      for (std::ptrdiff_t s = runs[r].first; s <= runs[r].last; ++s)
        at.remove(runs[r].row[last + s]);
  }

 private:
  // For 16-bit keys, a coarse bin counts kCoarseWidth fine ones, so that the
  // answer can cross empty stretches quickly; 8-bit keys go without, as
  // every coarse count would be read back while its last update is still
  // in flight (a smooth image keeps hitting the same coarse bin).
  static constexpr bool kCoarse = sizeof(T) >= 2;

  // Whole coarse bins, which the answer's walk steps over.
  static std::size_t roundedUp(std::size_t numKeys) {
    return (numKeys + kCoarseWidth - 1) & ~(kCoarseWidth - 1);
  }

  static std::size_t keyOf(T value) { return HistogramKey<T>::of(value); }
  static T valueOf(std::size_t key) { return HistogramKey<T>::value(key); }

  // The histogram's counters and the answer's place in them.
  struct Position {
    std::uint32_t* fine;
    std::uint32_t* coarse;
    std::size_t key;    // the answer's key
    std::size_t below;  // the count of the window's keys under key

    void add(T value) {
      const std::size_t k = keyOf(value);
      ++fine[k];
      if constexpr (kCoarse) ++coarse[k >> kCoarseShift];
      below += k < key;
    }
    void remove(T value) {
      const std::size_t k = keyOf(value);
      --fine[k];
      if constexpr (kCoarse) --coarse[k >> kCoarseShift];
      below -= k < key;
    }
    // Moves key to the answer: below at most rank, rank under below + fine[key].
    void settle(std::size_t rank) {
      while (below > rank) {
        if constexpr (kCoarse) {
          const bool blockStart = (key & (kCoarseWidth - 1)) == 0 && key >= kCoarseWidth;
          if (blockStart && below - coarse[(key >> kCoarseShift) - 1] > rank) {
            key -= kCoarseWidth;
            below -= coarse[key >> kCoarseShift];
            continue;
          }
        }
        --key;
        below -= fine[key];
      }
      while (below + fine[key] <= rank) {
        if constexpr (kCoarse) {
          if ((key & (kCoarseWidth - 1)) == 0 && below + coarse[key >> kCoarseShift] <= rank) {
            below += coarse[key >> kCoarseShift];
            key += kCoarseWidth;
            continue;
          }
        }
        below += fine[key];
        ++key;
      }
    }
  };

  std::vector<std::uint32_t> fine_;
  std::vector<std::uint32_t> coarse_;
};

}  // namespace zvneighborhood::ops

#endif
