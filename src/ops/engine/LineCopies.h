#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_LINECOPIES_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_LINECOPIES_H

// The line framework's copies between an image and its line buffers in
// vector registers, compiled for every instruction set Highway targets and
// chosen at run time, for float pixels in double buffers (widened exactly,
// narrowed back rounding to nearest as static_cast does) and for bytes in
// byte buffers. Sixteen lines go interleaved (pixel x of line b at
// line[x * 16 + b]):
//   - interleaveLines: line b contiguous at source + b * lineStride (a
//     transposition in registers), and deinterleaveLines the way back;
//   - interleaveRows: the sixteen pixels x adjacent at source + x *
//     rowStride, and deinterleaveRows the way back;
// and widenLine / narrowLine copy one contiguous line.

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
void interleaveRows(const float* source, std::ptrdiff_t rowStride, std::size_t length,
                    double* line);
void interleaveRows(const std::uint8_t* source, std::ptrdiff_t rowStride, std::size_t length,
                    std::uint8_t* line);
void deinterleaveRows(const double* line, std::size_t length, float* target,
                      std::ptrdiff_t rowStride);
void deinterleaveRows(const std::uint8_t* line, std::size_t length, std::uint8_t* target,
                      std::ptrdiff_t rowStride);
void widenLine(const float* source, std::size_t length, double* line);
void narrowLine(const double* line, std::size_t length, float* target);

// Whether the functions above copy pixels of Pixel to and from a buffer of
// Buffer (widenLine and narrowLine: only float and double).
template <class Pixel, class Buffer>
inline constexpr bool kCopiesInVectors =
    (std::is_same_v<Pixel, float> && std::is_same_v<Buffer, double>) ||
    (std::is_same_v<Pixel, std::uint8_t> && std::is_same_v<Buffer, std::uint8_t>);

}  // namespace zvneighborhood::ops

#endif
