#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_SLIDINGHISTOGRAM_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_SLIDINGHISTOGRAM_H

// The rank of a window of 8- or 16-bit values as it slides along dimension
// 0, whatever the footprint's size (Huang's filter, with a coarse level as
// Perreault and Hebert add): a histogram of the window's values, updated by
// the values that enter and leave at each step, and the answer's position
// in it, which moves with the updates, a coarse bin at a time when it moves
// far.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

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
  static_assert(sizeof(T) <= 2 && std::is_integral_v<T>, "8- and 16-bit elements only");
  // Values map to keys 0 to kBins - 1 in order.
  static constexpr std::size_t kBins = std::size_t{1} << (8 * sizeof(T));
  static constexpr unsigned kCoarseShift = sizeof(T) == 1 ? 4 : 8;
  static constexpr std::size_t kCoarseWidth = std::size_t{1} << kCoarseShift;

 public:
  SlidingHistogram() : fine_(kBins, 0), coarse_(kBins >> kCoarseShift, 0) {}

  // out[x] = the rank-th smallest value of the window at x, for
  // begin <= x < end (begin < end), the window being the runs' values.
  void rankAlongRow(const ShiftRun<T>* runs, std::size_t numRuns, std::size_t rank, T* out,
                    std::size_t begin, std::size_t end) {
    key_ = 0;
    below_ = 0;
    const auto start = static_cast<std::ptrdiff_t>(begin);
    for (std::size_t r = 0; r < numRuns; ++r)
      for (std::ptrdiff_t s = runs[r].first; s <= runs[r].last; ++s) add(runs[r].row[start + s]);
    for (std::size_t x = begin;; ++x) {
      settle(rank);
      out[x] = valueOf(key_);
      if (x + 1 == end) break;
      const auto at = static_cast<std::ptrdiff_t>(x);
      for (std::size_t r = 0; r < numRuns; ++r) {
        remove(runs[r].row[at + runs[r].first]);
        add(runs[r].row[at + 1 + runs[r].last]);
      }
    }
    // Empty again for the next row.
    const auto last = static_cast<std::ptrdiff_t>(end - 1);
    for (std::size_t r = 0; r < numRuns; ++r)
      for (std::ptrdiff_t s = runs[r].first; s <= runs[r].last; ++s)
        remove(runs[r].row[last + s]);
  }

 private:
  using Unsigned = std::make_unsigned_t<T>;

  static std::size_t keyOf(T value) {
    // Flipping the sign bit orders signed values as unsigned keys.
    constexpr Unsigned flip = std::is_signed_v<T> ? Unsigned(Unsigned(1) << (8 * sizeof(T) - 1)) : 0;
    return static_cast<Unsigned>(static_cast<Unsigned>(value) ^ flip);
  }
  static T valueOf(std::size_t key) {
    constexpr Unsigned flip = std::is_signed_v<T> ? Unsigned(Unsigned(1) << (8 * sizeof(T) - 1)) : 0;
    return static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(key) ^ flip));
  }

  void add(T value) {
    const std::size_t k = keyOf(value);
    ++fine_[k];
    ++coarse_[k >> kCoarseShift];
    below_ += k < key_;
  }
  void remove(T value) {
    const std::size_t k = keyOf(value);
    --fine_[k];
    --coarse_[k >> kCoarseShift];
    below_ -= k < key_;
  }

  // Moves key_ to the answer: below_ (the count of keys under key_) at most
  // rank, and rank under below_ + fine_[key_].
  void settle(std::size_t rank) {
    while (below_ > rank) {
      const bool blockStart = (key_ & (kCoarseWidth - 1)) == 0 && key_ >= kCoarseWidth;
      if (blockStart && below_ - coarse_[(key_ >> kCoarseShift) - 1] > rank) {
        key_ -= kCoarseWidth;
        below_ -= coarse_[key_ >> kCoarseShift];
      } else {
        --key_;
        below_ -= fine_[key_];
      }
    }
    while (below_ + fine_[key_] <= rank) {
      if ((key_ & (kCoarseWidth - 1)) == 0 && below_ + coarse_[key_ >> kCoarseShift] <= rank) {
        below_ += coarse_[key_ >> kCoarseShift];
        key_ += kCoarseWidth;
      } else {
        below_ += fine_[key_];
        ++key_;
      }
    }
  }

  std::vector<std::uint32_t> fine_;
  std::vector<std::uint32_t> coarse_;
  std::size_t key_ = 0;
  std::size_t below_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
