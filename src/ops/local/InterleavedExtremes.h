#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERLEAVEDEXTREMES_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERLEAVEDEXTREMES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zvneighborhood::ops {

// Van Herk and Gil-Werman's running extremes (RunningExtreme.h) over
// sixteen interleaved lines at once (pixel x of line b at x * 16 + b), the
// sixteen in vector lanes, compiled for every instruction set Highway
// targets and chosen at run time: start holds the extended lines, length +
// size - 1 pixels each; ahead and behind are as long, out length pixels.
// Floating point extremes rank NaN as ExtremeOrder.h does.
void interleavedExtremes(bool maximum, const std::uint8_t* start, std::uint8_t* ahead,
                         std::uint8_t* behind, std::uint8_t* out, std::size_t length,
                         std::size_t size);
void interleavedExtremes(bool maximum, const std::uint16_t* start, std::uint16_t* ahead,
                         std::uint16_t* behind, std::uint16_t* out, std::size_t length,
                         std::size_t size);
void interleavedExtremes(bool maximum, const float* start, float* ahead,
                         float* behind, float* out, std::size_t length,
                         std::size_t size);
void interleavedExtremes(bool maximum, const double* start, double* ahead,
                         double* behind, double* out, std::size_t length,
                         std::size_t size);

// Whether the functions above take T.
template <class T>
inline constexpr bool kExtremesInVectors =
    std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

}  // namespace zvneighborhood::ops

#endif
