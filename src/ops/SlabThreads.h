#ifndef ZVNEIGHBORHOOD_SRC_OPS_SLABTHREADS_H
#define ZVNEIGHBORHOOD_SRC_OPS_SLABTHREADS_H

#include <cstddef>
#include <functional>

namespace zvneighborhood::ops {

// The number of workers threads asks for: 0 means one per core.
unsigned resolveThreadCount(unsigned threads);

// Cuts rows 0 to numRows - 1 (column-major over dimensions 1 and up, so
// that consecutive rows form slabs along the top dimension) into one
// contiguous range per worker and calls work(firstRow, endRow) for each:
// in the calling thread when one worker suffices, otherwise on that many
// threads. The first exception a worker throws is rethrown here once all
// have ended.
void runSlabs(std::size_t numRows, unsigned threads,
              const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace zvneighborhood::ops

#endif
