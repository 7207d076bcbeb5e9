#ifndef ZVNEIGHBORHOOD_OPS_BOUNDARYMODE_H
#define ZVNEIGHBORHOOD_OPS_BOUNDARYMODE_H

/// \file
/// \ingroup operations
/// Boundary modes and the options every local filter takes.
#include "zvneighborhood/ops/Cancellation.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// What a neighbor outside the image stands for, per dimension of size n, as
/// scipy.ndimage's filters define it (shown for n = 4, image a b c d).
///
/// Footprints may reach any distance: the patterns repeat. (scipy's general
/// n-dimensional path departs from the reflect pattern at the coordinates
/// -2kn, k >= 2, where it reads cval; its separable path and this library
/// keep the pattern.)
enum class BoundaryMode {
  skip,      ///< The neighbor is left out (the core's in-bounds semantics).
  constant,  ///< `k k k k | a b c d | k k k k`, k = FilterOptions::cval.
  reflect,   ///< `d c b a | a b c d | d c b a` (period 2n).
  nearest,   ///< `a a a a | a b c d | d d d d`.
  mirror,    ///< `d c b | a b c d | c b a` (period 2n - 2; n = 1 repeats a).
  wrap,      ///< `a b c d | a b c d | a b c d` (period n).
};

/// \ingroup operations
/// The boundary and the threads of a grey morphology, weighted sum or rank
/// filter.
struct FilterOptions {
  /// What neighbors outside the image read.
  BoundaryMode mode = BoundaryMode::reflect;
  /// The value beyond the border in constant mode. Morphology converts it to
  /// the image's element type first (as scipy does); weighted sums use it as
  /// is.
  double cval = 0.0;
  /// Worker threads over slabs along the top dimension: 1 works in the
  /// calling thread, n > 1 lends it n - 1 threads of a pool that lives
  /// across calls (at most one worker per output row and per core), 0 takes
  /// every core but fewer where the job is too small to repay waking them.
  /// The result does not depend on it.
  unsigned threads = 1;
  /// Polled between rows; a stop throws OperationCancelled.
  Cancellation cancellation;
};

}  // namespace zvneighborhood::ops

#endif
