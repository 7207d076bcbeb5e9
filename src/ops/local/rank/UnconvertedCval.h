#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_UNCONVERTEDCVAL_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_UNCONVERTEDCVAL_H

#include <cstddef>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// scipy hands the lowest and the highest rank of a full box footprint to
// its separable minimum and maximum filters, which compare cval as a double
// and convert only the winner; every other rank converts cval first. The
// two differ only when the element type cannot hold cval (uint8 and -1, say).
// Whether this call is such a case: constant mode, that cval, a footprint
// whose neighbors are the cells of a box holding the centre, each once (as
// a full footprint array gives; a mask whose border cells are all false
// passes for its trimmed box), and rank 0 or count - 1.
bool needsUnconvertedCval(const ConstImageView& input, const Footprint& footprint,
                          const FilterOptions& options, std::size_t rank);

// The lowest (else the highest) value over such a box, as scipy computes
// it: by the line filters (LineFilters.h), one dimension after another,
// which compare cval unconverted.
void extremeAlongLines(const ConstImageView& input, const ImageView& output,
                       const Footprint& footprint, bool lowest, const FilterOptions& options);

}  // namespace zvneighborhood::ops

#endif
