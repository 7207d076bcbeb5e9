#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_INTERLEAVEDLINES_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_INTERLEAVEDLINES_H

// The line framework's transpositions of sixteen contiguous lines into one
// interleaved buffer (pixel x of line b at line[x * 16 + b]) and back, in
// vector registers, compiled for every instruction set Highway targets and
// chosen at run time. Line b starts at source + b * lineStride; float
// pixels widen to double exactly and narrow back rounding to nearest, as
// static_cast does.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zvneighborhood::ops {

void interleaveLines(const float* source, std::ptrdiff_t lineStride, std::size_t length,
                     double* line);
void interleaveLines(const std::uint8_t* source, std::ptrdiff_t lineStride, std::size_t length,
                     std::uint8_t* line);
void deinterleaveLines(const double* line, std::size_t length, float* target,
                       std::ptrdiff_t lineStride);
void deinterleaveLines(const std::uint8_t* line, std::size_t length, std::uint8_t* target,
                       std::ptrdiff_t lineStride);

// Whether the functions above take lines of Pixel into a buffer of Buffer.
template <class Pixel, class Buffer>
inline constexpr bool kInterleavesInVectors =
    (std::is_same_v<Pixel, float> && std::is_same_v<Buffer, double>) ||
    (std::is_same_v<Pixel, std::uint8_t> && std::is_same_v<Buffer, std::uint8_t>);

}  // namespace zvneighborhood::ops

#endif
