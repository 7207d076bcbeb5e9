#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERLEAVEDEXTREMES_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERLEAVEDEXTREMES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {

// Van Herk and Gil-Werman's running extremes (RunningExtreme.h) over
// sixteen interleaved lines at once (pixel x of line b at x * 16 + b), the
// sixteen in vector lanes, compiled for every instruction set Highway
// targets and chosen at run time: start holds the extended lines, length +
// size - 1 pixels each; ahead and behind are as long, out length pixels.
// Floating point extremes rank NaN as ExtremeOrder.h does.
#define ZVNEIGHBORHOOD_OPS_DECLARE_EXTREMES(name, T, text)                          \
  void interleavedExtremes(bool maximum, const T* start, T* ahead, T* behind, T* out, \
                           std::size_t length, std::size_t size);
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_DECLARE_EXTREMES)
#undef ZVNEIGHBORHOOD_OPS_DECLARE_EXTREMES

// Whether the functions above take T: every element type but bool.
template <class T>
inline constexpr bool kExtremesInVectors = !std::is_same_v<T, bool>;

}  // namespace zvneighborhood::ops

#endif
