#ifndef ZVNEIGHBORHOOD_SRC_OPS_CASTFROMDOUBLE_H
#define ZVNEIGHBORHOOD_SRC_OPS_CASTFROMDOUBLE_H

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace zvneighborhood::ops {

// The conversion of a double to an element type that scipy.ndimage's
// compiled code performs with a plain C cast on x86-64, written without
// undefined behaviour:
//   - types of 32 bits and less (but uint32) go through a 32-bit truncating
//     conversion, which gives INT32_MIN for NaN and anything out of range,
//     and keep the low bits;
//   - uint32 and int64 go through the 64-bit one (INT64_MIN out of range);
//   - uint64 converts values in [0, 2^64) exactly, negative values above
//     -2^64 modulo 2^64, NaN to 2^63 and the rest to 0;
//   - floating point rounds to nearest; bool is "not zero".
// The tests hold the table of values scipy gives.
template <class T>
T castFromDouble(double value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value != 0.0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    constexpr double two63 = 9223372036854775808.0;
    if (std::isnan(value)) return std::uint64_t{1} << 63;
    const double magnitude = std::fabs(value);
    if (!(magnitude < 2 * two63)) return 0;
    const double truncated = std::trunc(magnitude);
    const std::uint64_t bits = truncated >= two63
                                   ? (static_cast<std::uint64_t>(truncated - two63) | (std::uint64_t{1} << 63))
                                   : static_cast<std::uint64_t>(truncated);
    return value < 0 ? static_cast<std::uint64_t>(0 - bits) : bits;
  } else {
    using Wide = std::conditional_t<(sizeof(T) < 4 || std::is_same_v<T, std::int32_t>),
                                    std::int32_t, std::int64_t>;
    constexpr double limit = std::is_same_v<Wide, std::int32_t> ? 2147483648.0
                                                                : 9223372036854775808.0;
    // In range: above -limit - 1 (the truncation reaches -limit) and below limit.
    const Wide wide = (value > -limit - 1.0 && value < limit)
                          ? static_cast<Wide>(value)
                          : static_cast<Wide>(static_cast<std::make_unsigned_t<Wide>>(1)
                                              << (8 * sizeof(Wide) - 1));
    // Keep the low bits: conversions between integers are modular.
    return static_cast<T>(static_cast<std::make_unsigned_t<Wide>>(wide));
  }
}

// The conversion of a result into an output element, as scipy's C casts
// make it: from floating point castFromDouble's (to bool as to a byte, 0.5
// giving false), between integers modular.
template <class Out, class In>
Out convertElement(In value) {
  if constexpr (std::is_same_v<Out, In>) {
    return value;
  } else if constexpr (std::is_same_v<Out, bool> && std::is_floating_point_v<In>) {
    return castFromDouble<std::uint8_t>(static_cast<double>(value)) != 0;
  } else if constexpr (std::is_same_v<Out, bool>) {
    return value != In(0);
  } else if constexpr (std::is_floating_point_v<In>) {
    return castFromDouble<Out>(static_cast<double>(value));
  } else if constexpr (std::is_integral_v<Out>) {
    return static_cast<Out>(static_cast<std::make_unsigned_t<Out>>(value));
  } else {
    return static_cast<Out>(value);
  }
}

}  // namespace zvneighborhood::ops

#endif
