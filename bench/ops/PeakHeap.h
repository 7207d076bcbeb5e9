#ifndef ZVNEIGHBORHOOD_BENCH_OPS_PEAKHEAP_H
#define ZVNEIGHBORHOOD_BENCH_OPS_PEAKHEAP_H

#include <cstddef>

namespace zvbench::ops {

// The heap a job takes beyond what was live when it started: PeakHeap.cpp
// replaces the global operator new and delete of the program that links it
// and keeps the live and the peak byte counts (as malloc_usable_size gives
// them). Thread stacks and direct malloc calls are not counted.
class PeakHeap {
 public:
  PeakHeap();
  // The largest number of bytes live at once since construction, less those
  // live at construction.
  std::size_t bytesBeyondStart() const;

 private:
  std::size_t start_;
};

}  // namespace zvbench::ops

#endif
