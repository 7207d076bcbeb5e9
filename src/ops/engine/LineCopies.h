#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_LINECOPIES_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_LINECOPIES_H

// The line framework's copies between an image and its line buffers in
// vector registers, compiled for every instruction set Highway targets and
// chosen at run time, for float pixels in double buffers (widened exactly,
// narrowed back rounding to nearest as static_cast does) and for pixels of
// every element type but bool in buffers of their own type. Sixteen lines
// go interleaved (pixel x of line b at line[x * 16 + b]):
//   - interleaveLines: line b contiguous at source + b * lineStride (a
//     transposition in registers), and deinterleaveLines the way back;
//   - interleaveRows: the sixteen pixels x adjacent at source + x *
//     rowStride, and deinterleaveRows the way back;
// and widenLine / narrowLine copy one contiguous line.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {

// Declares the four interleaving copies of Pixel lines in Buffer buffers.
#define ZVNEIGHBORHOOD_LINE_COPIES(Pixel, Buffer)                                             \
  void interleaveLines(const Pixel* source, std::ptrdiff_t lineStride, std::size_t length,  \
                       Buffer* line);                                                        \
  void deinterleaveLines(const Buffer* line, std::size_t length, Pixel* target,              \
                         std::ptrdiff_t lineStride);                                         \
  void interleaveRows(const Pixel* source, std::ptrdiff_t rowStride, std::size_t length,    \
                      Buffer* line);                                                         \
  void deinterleaveRows(const Buffer* line, std::size_t length, Pixel* target,               \
                        std::ptrdiff_t rowStride);
ZVNEIGHBORHOOD_LINE_COPIES(float, double)
#define ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES(name, T, text) ZVNEIGHBORHOOD_LINE_COPIES(T, T)
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES)
#undef ZVNEIGHBORHOOD_OPS_SAME_TYPE_COPIES
#undef ZVNEIGHBORHOOD_LINE_COPIES

void widenLine(const float* source, std::size_t length, double* line);
void narrowLine(const double* line, std::size_t length, float* target);

// Whether the functions above copy pixels of Pixel to and from a buffer of
// Buffer (widenLine and narrowLine: only float and double).
template <class Pixel, class Buffer>
inline constexpr bool kCopiesInVectors =
    (std::is_same_v<Pixel, float> && std::is_same_v<Buffer, double>) ||
    (std::is_same_v<Pixel, Buffer> && std::is_arithmetic_v<Pixel> && !std::is_same_v<Pixel, bool>);

}  // namespace zvneighborhood::ops

#endif
