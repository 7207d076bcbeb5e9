#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_FACEJOINS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_FACEJOINS_H

#include <cstddef>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"

namespace zvneighborhood::ops {

// Calls joinFace(s) for each face s = 1 .. numSlabs - 1 between slab s - 1
// and slab s, where joinFace unites forest entries of the slabs the face's
// rows reach, by compare and swap (uniteConcurrently in RunForest.h,
// SlabForest.h). The faces are joined all
// at once on the pool's threads: a 3-D image's face reaches a whole plane
// back, so faces joined one after another, or in rounds of a tree of
// merges, left most threads waiting for the last few, and each round
// woke the pool again.
template <class JoinFace>
void joinFaces(std::size_t numSlabs, unsigned threads, StopCheck& stop, JoinFace&& joinFace) {
  if (numSlabs <= 1) return;
  runSlabs(numSlabs - 1, threads, 0.0, stop, [&](std::size_t first, std::size_t end) {
    for (std::size_t f = first; f < end; ++f) joinFace(f + 1);
  });
}

}  // namespace zvneighborhood::ops

#endif
