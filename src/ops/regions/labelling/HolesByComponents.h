#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_HOLESBYCOMPONENTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_HOLESBYCOMPONENTS_H

// Hole filling as labelling: under a symmetric footprint that holds its
// centre, what the propagation of the outside through the false pixels
// reaches is the union of the components of false pixels that hold a pixel
// the footprint reaches the outside from; every other pixel is true. The
// labelling runs in slabs on several threads, which the propagation's
// sweeps cannot.

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Whether fillHolesByComponents gives the propagation's result.
bool holesFillByComponents(const Footprint& footprint);

// truth: a bool image of output's sizes; output: any element type, 1 in
// the holes and where truth is true, 0 elsewhere.
void fillHolesByComponents(const ConstImageView& truth, const ImageView& output,
                           const Footprint& footprint, unsigned threads,
                           const Cancellation& cancellation);

}  // namespace zvneighborhood::ops

#endif
