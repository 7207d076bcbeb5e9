#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_FACEROUNDS_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_FACEROUNDS_H

#include <cstddef>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"

namespace zvneighborhood::ops {

// Calls joinFace(s) for each face s = 1 .. numSlabs - 1 between slab s - 1
// and slab s, where joinFace unites forest entries of the slabs the face's
// rows reach. Done one face after another, the faces of a 3-D image cost a
// plane of joins each, all on the calling thread while the others wait (an
// eighth of a 32-slab labelling). When every face reaches back into slab
// s - 1 only (reachesOneSlab), the faces are joined in rounds as a tree
// of merges: round h joins the faces s = h, 3h, 5h, ..., each between the
// groups of slabs [s - h, s) and [s, s + h) that the rounds before have
// joined. A face's unions then stay within its own group, whose roots
// (the smallest entries of their trees) and paths lie inside it, so that
// the faces of one round touch disjoint parts of the forest; the runSlabs
// between rounds orders them. The forest joined comes out the same.
template <class JoinFace>
void joinFacesInRounds(std::size_t numSlabs, bool reachesOneSlab, unsigned threads,
                       StopCheck& stop, JoinFace&& joinFace) {
  if (!reachesOneSlab || threads <= 1 || numSlabs <= 2) {
    for (std::size_t s = 1; s < numSlabs; ++s) joinFace(s);
    return;
  }
  for (std::size_t half = 1; half < numSlabs; half *= 2) {
    const std::size_t stride = 2 * half;
    const std::size_t faces = (numSlabs - half + stride - 1) / stride;
    runSlabs(faces, threads, 0.0, stop, [&](std::size_t first, std::size_t end) {
      for (std::size_t f = first; f < end; ++f) joinFace(half + stride * f);
    });
  }
}

}  // namespace zvneighborhood::ops

#endif
