#ifndef ZVNEIGHBORHOOD_BENCH_ROWREGISTRY_H
#define ZVNEIGHBORHOOD_BENCH_ROWREGISTRY_H

#include <functional>
#include <string>
#include <vector>

#include "BenchmarkCase.h"

namespace zvbench {

// One call of a row's job computes the whole output image. Whatever a caller
// would set up once per image (a processor, an iterator, a kernel) is set up
// inside the job, so it is timed; what it would already hold (its image
// wrapper, its neighborhood) is made by the row's prepare function.
using Job = std::function<void(float* out)>;

struct Row {
  std::string name;
  int order;  // position in the report's tables
  std::function<Job(const BenchmarkCase&, const float* in)> prepare;
  // Largest relative difference from the naive output that the row may show;
  // 0 demands bit-identical output.
  double tolerance = 0.0;
  std::function<bool(const BenchmarkCase&)> appliesTo = [](const BenchmarkCase&) { return true; };
  bool inScalingTable = false;
  // Run under callgrind for the instruction counts (threaded rows are not).
  bool profiled = true;
};

std::vector<Row>& registeredRows();

// A file's rows join the program through a static RowRegistration.
struct RowRegistration {
  explicit RowRegistration(Row row) { registeredRows().push_back(std::move(row)); }
  explicit RowRegistration(std::vector<Row> rows) {
    for (Row& row : rows) registeredRows().push_back(std::move(row));
  }
};

}  // namespace zvbench

#endif
