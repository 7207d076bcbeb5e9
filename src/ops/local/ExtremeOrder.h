#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_EXTREMEORDER_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_EXTREMEORDER_H

#include <cmath>
#include <type_traits>

#include "src/ops/local/RowKernels.h"

namespace zvneighborhood::ops {

// The order of the minimum and maximum filters: NaN ranks above every
// number, as numpy.sort and the rank filters rank it. A maximum over terms
// holding NaN is NaN; a minimum ignores NaN unless every term is NaN. Under a
// total order the result depends on no visiting order.
template <class T>
bool isNan(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isnan(value);
  } else {
    return false;
  }
}

// Whether candidate takes the place of best, the extreme of the terms so far.
template <bool kMaximum, class T>
bool replacesExtreme(T candidate, T best) {
  if constexpr (kMaximum) {
    return best < candidate || isNan(candidate);
  } else {
    return candidate < best || isNan(best);
  }
}

template <class T>
bool replacesExtreme(Extreme extreme, T candidate, T best) {
  return extreme == Extreme::maximum ? replacesExtreme<true>(candidate, best)
                                     : replacesExtreme<false>(candidate, best);
}

}  // namespace zvneighborhood::ops

#endif
