#ifndef ZVNEIGHBORHOOD_BENCH_HANDWRITTENLOOPS_H
#define ZVNEIGHBORHOOD_BENCH_HANDWRITTENLOOPS_H

#include "BenchmarkCase.h"

namespace zvbench {

// What a user writes without the library: every neighbor of every pixel is
// tested in every dimension. Its output is the reference for every row.
void naiveNeighborSum(const BenchmarkCase& benchCase, const float* in, float* out);

// The practical limit for a per-pixel list: pixels whose whole neighborhood
// lies inside the image are summed with no test, the border as in the naive
// loop.
void boundNeighborSum(const BenchmarkCase& benchCase, const float* in, float* out);

}  // namespace zvbench

#endif
