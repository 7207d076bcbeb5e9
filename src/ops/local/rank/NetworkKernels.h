#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_NETWORKKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_NETWORKKERNELS_H

#include <cstddef>
#include <cstdint>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/local/rank/SelectionNetwork.h"

namespace zvneighborhood::ops {

// out[x] = element rank after network runs over rows[i][x + shifts[i]],
// i < count (count <= kMaxNetworkInputs), for begin <= x < end: one vector
// of pixels at a time, compiled for every instruction set Highway targets
// and chosen at run time. Defined for every element type (bool as bytes
// 0/1); floating-point NaN orders above every number. out must not overlap
// the rows.
template <class T>
void selectInRows(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count,
                  const Comparator* network, std::size_t networkSize, std::size_t rank, T* out,
                  std::size_t begin, std::size_t end);
#define ZVNEIGHBORHOOD_OPS_DECLARE_SELECT(name, T, text)                                     \
  template <>                                                                               \
  void selectInRows<T>(const T* const* rows, const std::ptrdiff_t* shifts, std::size_t count, \
                       const Comparator* network, std::size_t networkSize, std::size_t rank,  \
                       T* out, std::size_t begin, std::size_t end);
ZVNEIGHBORHOOD_OPS_NUMERIC_TYPES(ZVNEIGHBORHOOD_OPS_DECLARE_SELECT)
#undef ZVNEIGHBORHOOD_OPS_DECLARE_SELECT
template <>
inline void selectInRows<bool>(const bool* const* rows, const std::ptrdiff_t* shifts,
                               std::size_t count, const Comparator* network,
                               std::size_t networkSize, std::size_t rank, bool* out,
                               std::size_t begin, std::size_t end) {
  selectInRows<std::uint8_t>(reinterpret_cast<const std::uint8_t* const*>(rows), shifts, count,
                             network, networkSize, rank, reinterpret_cast<std::uint8_t*>(out),
                             begin, end);
}

}  // namespace zvneighborhood::ops

#endif
