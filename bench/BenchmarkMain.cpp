// The neighbor-sum benchmark. Without options of its own it runs every row on
// every case under Google Benchmark (its options apply). Two more modes serve
// bench/run.sh:
//   --write-cases=DIR       writes C1..C4 (sizes, offsets, input, naive output)
//                           for the scipy row, which runs in its own process;
//   --list-profiled=CASE    prints CASE/ROW for each row to be counted;
//   --profile=CASE/ROW      runs one row --profile-repetitions=K times (3 by
//                           default) inside zvbench_profiled_runs, the function
//                           that callgrind is told to count.
// Only the first mode loads the library rows built at -O3 -march=native: they
// live in a module of their own, since valgrind decodes no AVX-512.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkCase.h"
#include "OutputCheck.h"
#include "RowRegistry.h"

// Kept out of line and unmangled, so that callgrind can count exactly the
// calls made here (--toggle-collect=zvbench_profiled_runs).
extern "C" [[gnu::noinline]] void zvbench_profiled_runs(const zvbench::Job& job, float* output,
                                                        int repetitions) {
  for (int i = 0; i < repetitions; ++i) job(output);
}

namespace zvbench {

namespace {

std::vector<const Row*> rowsInOrder() {
  std::vector<const Row*> rows;
  for (const Row& row : registeredRows()) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row* a, const Row* b) { return a->order < b->order; });
  return rows;
}

bool rowRunsOn(const Row& row, const BenchmarkCase& benchCase) {
  return row.appliesTo(benchCase) && (!benchCase.scalingTable || row.inScalingTable);
}

// Runs the job once on an output full of NaN and compares it with the naive
// output; remembered, so that repetitions check once.
const OutputCheck& checkedOutput(const BenchmarkCase& benchCase, const Row& row, const Job& job) {
  static std::map<std::string, OutputCheck> checks;
  const std::string key = benchCase.name + "/" + row.name;
  auto found = checks.find(key);
  if (found == checks.end()) {
    std::vector<float> output(benchCase.numPixels(), std::numeric_limits<float>::quiet_NaN());
    job(output.data());
    found = checks.emplace(key, checkOutput(output, referenceOutput(benchCase))).first;
  }
  return found->second;
}

void runRow(benchmark::State& state, const BenchmarkCase& benchCase, const Row& row) {
  const Job job = row.prepare(benchCase, inputImage(benchCase).data());
  const OutputCheck& check = checkedOutput(benchCase, row, job);
  if (check.maxRelativeDifference > row.tolerance) {
    state.SkipWithError("output differs from the naive row");
    return;
  }
  std::vector<float> output(benchCase.numPixels());
  for (auto _ : state) {
    job(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(benchCase.numPixels());
  state.counters["neighbors"] = static_cast<double>(benchCase.neighbors.size());
  state.counters["interior"] = benchCase.interiorFraction();
  state.counters["identical"] = check.identical ? 1.0 : 0.0;
  state.counters["max_rel_diff"] = check.maxRelativeDifference;
  state.counters["tolerance"] = row.tolerance;
  state.counters["row_order"] = row.order;
}

void registerBenchmarks() {
  const std::vector<const Row*> rows = rowsInOrder();
  for (const BenchmarkCase& benchCase : allCases())
    for (const Row* row : rows) {
      if (!rowRunsOn(*row, benchCase)) continue;
      benchmark::RegisterBenchmark((benchCase.name + "/" + row->name).c_str(),
                                   [&benchCase, row](benchmark::State& state) {
                                     runRow(state, benchCase, *row);
                                   })
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(benchCase.scalingTable ? 3 : 7)
          ->MinTime(benchCase.scalingTable ? 0.03 : 0.1)
          ->ReportAggregatesOnly(true);
    }
  benchmark::AddCustomContext("hardware_concurrency",
                              std::to_string(std::thread::hardware_concurrency()));
}

// The module's static registrations add its rows to the others.
void loadNativeRows() {
#ifdef ZVBENCH_NATIVE_ROWS_MODULE
  if (dlopen(ZVBENCH_NATIVE_ROWS_MODULE, RTLD_NOW | RTLD_LOCAL) == nullptr)
    std::fprintf(stderr, "running without the -O3 -march=native rows: %s\n", dlerror());
#endif
}

void writeFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()),
             static_cast<std::streamsize>(values.size() * sizeof(float)));
}

int writeCases(const std::string& directory) {
  for (const BenchmarkCase& benchCase : allCases()) {
    if (benchCase.scalingTable) continue;
    const std::string stem = directory + "/" + benchCase.name;
    std::ofstream description(stem + ".json");
    description << "{\"name\": \"" << benchCase.name << "\", \"size\": [";
    for (std::size_t k = 0; k < benchCase.numDims(); ++k)
      description << (k ? ", " : "") << benchCase.imageSize[k];
    description << "], \"neighbors\": [";
    for (std::size_t j = 0; j < benchCase.neighbors.size(); ++j) {
      description << (j ? ", " : "") << "[";
      for (std::size_t k = 0; k < benchCase.numDims(); ++k)
        description << (k ? ", " : "") << benchCase.neighbors[j][k];
      description << "]";
    }
    description << "]}\n";
    writeFloats(stem + ".in.f32", inputImage(benchCase));
    writeFloats(stem + ".naive.f32", referenceOutput(benchCase));
  }
  return 0;
}

int listProfiledRows(const std::string& caseName) {
  const BenchmarkCase* benchCase = findCase(caseName);
  if (benchCase == nullptr) {
    std::fprintf(stderr, "no case %s\n", caseName.c_str());
    return 2;
  }
  for (const Row* row : rowsInOrder())
    if (row->profiled && rowRunsOn(*row, *benchCase))
      std::printf("%s/%s\n", caseName.c_str(), row->name.c_str());
  return 0;
}

int profileRow(const std::string& name, int repetitions) {
  for (const BenchmarkCase& benchCase : allCases())
    for (const Row* row : rowsInOrder()) {
      if (benchCase.name + "/" + row->name != name || !rowRunsOn(*row, benchCase)) continue;
      const Job job = row->prepare(benchCase, inputImage(benchCase).data());
      std::vector<float> output(benchCase.numPixels());
      job(output.data());  // first-call work (lazy tables, page faults) stays uncounted
      zvbench_profiled_runs(job, output.data(), repetitions);
      std::printf("pixels %zu repetitions %d\n", benchCase.numPixels(), repetitions);
      return 0;
    }
  std::fprintf(stderr, "no row %s\n", name.c_str());
  return 2;
}

}  // namespace

}  // namespace zvbench

int main(int argc, char** argv) {
  std::string profile;
  int profileRepetitions = 3;
  std::vector<char*> remaining;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--write-cases=", 0) == 0)
      return zvbench::writeCases(argument.substr(14));
    if (argument.rfind("--list-profiled=", 0) == 0)
      return zvbench::listProfiledRows(argument.substr(16));
    if (argument.rfind("--profile=", 0) == 0)
      profile = argument.substr(10);
    else if (argument.rfind("--profile-repetitions=", 0) == 0)
      profileRepetitions = std::stoi(argument.substr(22));
    else
      remaining.push_back(argv[i]);
  }
  if (!profile.empty()) return zvbench::profileRow(profile, profileRepetitions);

  int remainingCount = static_cast<int>(remaining.size());
  zvbench::loadNativeRows();
  zvbench::registerBenchmarks();
  benchmark::Initialize(&remainingCount, remaining.data());
  if (benchmark::ReportUnrecognizedArguments(remainingCount, remaining.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
