#ifndef ZVNEIGHBORHOOD_SRC_OPS_SLABTHREADS_H
#define ZVNEIGHBORHOOD_SRC_OPS_SLABTHREADS_H

#include <cstddef>
#include <functional>

#include "src/ops/engine/StopCheck.h"

namespace zvneighborhood::ops {

// The number of workers threads asks for: 0 means one per core, and no
// count means more than that.
unsigned resolveThreadCount(unsigned threads);

// Cuts rows 0 to numRows - 1 (column-major over dimensions 1 and up, so
// that consecutive rows form slabs along the top dimension) into contiguous
// slabs and calls work(firstRow, endRow) for each: in the calling thread
// when one worker suffices, otherwise also on threads of the worker pool
// (WorkerPool.h), which take the slabs in turn (the calling thread the
// first). kSlabsPerWorker slabs per worker let a worker that a busy core
// slows down hand its share to the others, instead of the whole job
// waiting for it; more would repeat each slab's start (its halo rows) too
// often. Each row is computed by one call, whatever the thread count. The
// workers are at most the rows and the cores; 0 takes every core but gives
// each worker at least kVectorStepsPerWorker of the job's vectorSteps (its
// estimated count of vector operations), since waking a worker costs some
// microseconds. The first exception a call throws is rethrown here once all
// workers have ended; no slab is started after it.
//
// work checks stop between its rows (a stop throws OperationCancelled);
// the calling thread also checks it before the first slab and polls it while
// it waits for the other workers, which see a stop at their next row.
constexpr double kVectorStepsPerWorker = 131072;
constexpr std::size_t kSlabsPerWorker = 4;
void runSlabs(std::size_t numRows, unsigned threads, double vectorSteps, StopCheck& stop,
              const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace zvneighborhood::ops

#endif
