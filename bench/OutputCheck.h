#ifndef ZVNEIGHBORHOOD_BENCH_OUTPUTCHECK_H
#define ZVNEIGHBORHOOD_BENCH_OUTPUTCHECK_H

#include <vector>

namespace zvbench {

struct OutputCheck {
  bool identical;  // bit for bit
  double maxRelativeDifference;  // infinite where a pixel is missing (NaN)
};

OutputCheck checkOutput(const std::vector<float>& output, const std::vector<float>& reference);

}  // namespace zvbench

#endif
