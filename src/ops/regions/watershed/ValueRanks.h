#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_VALUERANKS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_VALUERANKS_H

// The rank of each value a flooding meets among the distinct values of the
// image (as float64, as scikit-image compares them), so that a bucket queue
// over ranks pops by value exactly as a heap would. 8- and 16-bit integers
// rank by their value itself; other types through a hash table of the
// distinct values, built in one pass over the pixels that can be flooded,
// then sorted. An image with NaN, or with too many distinct values for the
// table to pay, has no ranks (the flooding keeps its heap).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace zvneighborhood::ops {

template <class T>
class ValueRanks {
  static constexpr bool kDirect = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                  sizeof(T) <= 2;

 public:
  // Ranks the values of image where mask (nullptr: everywhere) is nonzero.
  ValueRanks([[maybe_unused]] const T* image, [[maybe_unused]] const unsigned char* mask,
             [[maybe_unused]] std::size_t numPixels) {
    if constexpr (kDirect) {
      numRanks_ = std::size_t{1} << (8 * sizeof(T));
    } else {
      build(image, mask, numPixels);
    }
  }

  bool ranked() const { return numRanks_ > 0; }
  std::size_t numRanks() const { return numRanks_; }

  std::size_t operator()(T value) const {
    if constexpr (kDirect) {
      return static_cast<std::size_t>(static_cast<std::int64_t>(value) -
                                      static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    } else {
      const std::uint64_t key = keyOf(value);
      std::size_t slot = slotOf(key);
      while (keys_[slot] != key) slot = (slot + 1) & slotMask_;
      return ranks_[slot];
    }
  }

 private:
  // Beyond this many distinct values the table outgrows the caches and the
  // heap is as fast.
  static constexpr std::size_t kMaxDistinct = std::size_t{1} << 21;
  // A NaN's bits: no key, as NaN images have no ranks.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  // -0 and 0 compare equal: one key.
  static std::uint64_t keyOf(T value) {
    const double v = static_cast<double>(value) + 0.0;
    std::uint64_t key = 0;
    std::memcpy(&key, &v, sizeof key);
    return key;
  }

  std::size_t slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void build(const T* image, const unsigned char* mask, std::size_t numPixels) {
    resize(10);
    std::size_t count = 0;
    bool haveLast = false;
    T last{};
    for (std::size_t p = 0; p < numPixels; ++p) {
      if (mask && !mask[p]) continue;
      const T value = image[p];
      if (haveLast && value == last) continue;
      if (static_cast<double>(value) != static_cast<double>(value)) return;
      haveLast = true;
      last = value;
      if (!insert(keyOf(value))) continue;
      if (++count > kMaxDistinct) return;
      if (2 * count > keys_.size()) resize(shiftBits() + 1);
    }
    std::vector<double> values;
    values.reserve(count);
    for (std::uint64_t key : keys_) {
      if (key == kEmpty) continue;
      double v = 0;
      std::memcpy(&v, &key, sizeof v);
      values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    for (std::size_t r = 0; r < values.size(); ++r) {
      std::uint64_t key = 0;
      std::memcpy(&key, &values[r], sizeof key);
      std::size_t slot = slotOf(key);
      while (keys_[slot] != key) slot = (slot + 1) & slotMask_;
      ranks_[slot] = static_cast<std::uint32_t>(r);
    }
    numRanks_ = values.size() > 0 ? values.size() : 1;
  }

  // Whether key was new.
  bool insert(std::uint64_t key) {
    std::size_t slot = slotOf(key);
    while (keys_[slot] != kEmpty) {
      if (keys_[slot] == key) return false;
      slot = (slot + 1) & slotMask_;
    }
    keys_[slot] = key;
    return true;
  }

  unsigned shiftBits() const { return 64 - shift_; }

  void resize(unsigned bits) {
    std::vector<std::uint64_t> old = std::move(keys_);
    keys_.assign(std::size_t{1} << bits, kEmpty);
    ranks_.assign(keys_.size(), 0);
    slotMask_ = keys_.size() - 1;
    shift_ = 64 - bits;
    for (std::uint64_t key : old)
      if (key != kEmpty) insert(key);
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> ranks_;
  std::size_t slotMask_ = 0;
  unsigned shift_ = 64;
  std::size_t numRanks_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
