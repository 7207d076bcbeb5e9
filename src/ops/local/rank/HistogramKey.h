#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_HISTOGRAMKEY_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_HISTOGRAMKEY_H

#include <cstddef>
#include <type_traits>

namespace zvneighborhood::ops {

// 8- and 16-bit values (and 32-bit ranks) as histogram keys 0 to
// 2^bits - 1 in their order: flipping the sign bit orders signed values as
// unsigned keys.
template <class T>
struct HistogramKey {
  static_assert(sizeof(T) <= 4 && std::is_integral_v<T>, "integers of at most 32 bits only");
  using Unsigned = std::make_unsigned_t<T>;
  static constexpr Unsigned kFlip =
      std::is_signed_v<T> ? Unsigned(Unsigned(1) << (8 * sizeof(T) - 1)) : 0;

  static std::size_t of(T value) {
    return static_cast<Unsigned>(static_cast<Unsigned>(value) ^ kFlip);
  }
  static T value(std::size_t key) {
    return static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(key) ^ kFlip));
  }
};

}  // namespace zvneighborhood::ops

#endif
