#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_NETWORKKERNELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_NETWORKKERNELS_H

#include <cstddef>

#include "src/ops/local/rank/SelectionNetwork.h"
#include "zvneighborhood/ops/ElementType.h"

namespace zvneighborhood::ops {

// out[x] = element rank after network runs over rows[i][x + shifts[i]],
// i < count (count <= kMaxNetworkInputs), for begin <= x < end: one vector
// of pixels at a time, compiled for every instruction set Highway targets
// and chosen at run time. Elements are of type (bool as one byte 0/1);
// floating-point NaN orders above every number. out must not overlap the
// rows.
void selectInRows(ElementType type, const void* const* rows, const std::ptrdiff_t* shifts,
                  std::size_t count, const Comparator* network, std::size_t networkSize,
                  std::size_t rank, void* out, std::size_t begin, std::size_t end);

}  // namespace zvneighborhood::ops

#endif
