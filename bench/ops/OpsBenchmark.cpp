// The operations library against its peers on the cases: 2-D
// 1000 x 1200 uint8 (coins) dilation with a 3 x 3 box and a disk of radius
// 3, float32 sums over the same footprints, and 3-D 256^3 uint8 dilation
// with a 3 x 3 x 3 box and a ball of radius 3. OpenCV runs in this process;
// scipy in its own (scipy_peers.py), which compares its outputs with the
// ones --write-outputs=DIR leaves. Every output is checked against the
// peer's before anything is timed. The sums of these small integers are exact
// in float32, so every peer's output must match ours to the bit.
//
// Usage: ops_bench --inputs=DIR [--write-outputs=DIR] [Google Benchmark options]
// (DIR from make_inputs.py); bench/ops/run.sh runs it all. --write-outputs
// also leaves DIR/memory_ops.tsv: per case and thread count, the heap taken
// beyond the output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "Footprints.h"
#include "PeakHeap.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Morphology.h"

#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace zvbench::ops {
namespace {

using namespace zvneighborhood::ops;

template <class T>
std::vector<T> readRaw(const std::string& path, std::size_t count) {
  std::vector<T> values(count);
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(T)));
  if (!file) {
    std::cerr << "cannot read " << count << " elements from " << path << "\n";
    std::exit(2);
  }
  return values;
}

template <class T>
void writeRaw(const std::string& path, const std::vector<T>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()),
             static_cast<std::streamsize>(values.size() * sizeof(T)));
}

struct Case {
  std::string name;       // also the output's file stem
  std::vector<std::size_t> sizes;  // column-major
  bool sum;               // float32 weighted sum, else uint8 dilation
  Neighborhood neighborhood;
};

std::vector<Case> cases() {
  const std::vector<std::size_t> plane = {1200, 1000};
  const std::vector<std::size_t> volume = {256, 256, 256};
  return {
      {"dilation_3x3", plane, false, ballNeighborhood(2, 1, false)},
      {"dilation_disk3", plane, false, ballNeighborhood(2, 3, true)},
      {"sum_3x3", plane, true, ballNeighborhood(2, 1, false)},
      {"sum_disk3", plane, true, ballNeighborhood(2, 3, true)},
      {"dilation_3x3x3", volume, false, ballNeighborhood(3, 1, false)},
      {"dilation_ball3", volume, false, ballNeighborhood(3, 3, true)},
  };
}

std::size_t pixelsOf(const Case& c) {
  std::size_t total = 1;
  for (std::size_t size : c.sizes) total *= size;
  return total;
}

// The thread count the report sets beside one thread.
constexpr unsigned kThreads = 8;

struct Inputs {
  std::vector<std::uint8_t> coins;
  std::vector<float> coinsFloat;
  std::vector<std::uint8_t> volume;
};

// Ours, writing into output (uint8 or float32 elements).
void runOurs(const Case& c, const Inputs& inputs, void* output, unsigned threads) {
  FilterOptions options;
  options.mode = BoundaryMode::reflect;
  options.threads = threads;
  const Footprint footprint(c.neighborhood);
  if (c.sum) {
    correlate(ConstImageView(inputs.coinsFloat.data(), c.sizes),
              ImageView(static_cast<float*>(output), c.sizes), footprint, options);
    return;
  }
  const std::uint8_t* input = c.sizes.size() == 2 ? inputs.coins.data() : inputs.volume.data();
  greyDilation(ConstImageView(input, c.sizes), ImageView(static_cast<std::uint8_t*>(output), c.sizes),
               footprint, options);
}

#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
cv::Mat kernelOf(const Case& c) {
  int radius = 0;
  for (const auto& offsets : c.neighborhood.getNeighbors())
    radius = std::max(radius, static_cast<int>(std::abs(offsets[0])));
  cv::Mat kernel = cv::Mat::zeros(2 * radius + 1, 2 * radius + 1, c.sum ? CV_32F : CV_8U);
  for (const auto& offsets : c.neighborhood.getNeighbors()) {
    const int row = radius + static_cast<int>(offsets[1]);
    const int column = radius + static_cast<int>(offsets[0]);
    if (c.sum)
      kernel.at<float>(row, column) = 1.0f;
    else
      kernel.at<std::uint8_t>(row, column) = 1;
  }
  return kernel;
}

// OpenCV on the same memory: rows are dimension 1, columns dimension 0.
std::function<void(void*)> openCvJob(const Case& c, const Inputs& inputs) {
  const int rows = static_cast<int>(c.sizes[1]);
  const int columns = static_cast<int>(c.sizes[0]);
  const cv::Mat kernel = kernelOf(c);
  if (c.sum) {
    const cv::Mat source(rows, columns, CV_32F, const_cast<float*>(inputs.coinsFloat.data()));
    return [=](void* output) {
      cv::Mat target(rows, columns, CV_32F, output);
      cv::filter2D(source, target, -1, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REFLECT);
    };
  }
  const cv::Mat source(rows, columns, CV_8U, const_cast<std::uint8_t*>(inputs.coins.data()));
  return [=](void* output) {
    cv::Mat target(rows, columns, CV_8U, output);
    cv::dilate(source, target, kernel, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
  };
}
#endif

void timeJob(benchmark::State& state, const std::function<void(void*)>& job, std::size_t bytes,
             std::size_t pixels) {
  std::vector<unsigned char> output(bytes);
  for (auto _ : state) {
    job(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}

}  // namespace
}  // namespace zvbench::ops

int main(int argc, char** argv) {
  using namespace zvbench::ops;
  std::string inputDir;
  std::string outputDir;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--inputs=", 0) == 0)
      inputDir = argument.substr(9);
    else if (argument.rfind("--write-outputs=", 0) == 0)
      outputDir = argument.substr(16);
    else
      rest.push_back(argv[i]);
  }
  if (inputDir.empty()) {
    std::cerr << "usage: " << argv[0] << " --inputs=DIR [--write-outputs=DIR]\n";
    return 2;
  }
#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
  // OpenCV's rows are its single-thread figures, beside ours at one thread.
  cv::setNumThreads(1);
#endif
  static Inputs inputs{readRaw<std::uint8_t>(inputDir + "/coins.u8", 1200000),
                       readRaw<float>(inputDir + "/coins.f32", 1200000),
                       readRaw<std::uint8_t>(inputDir + "/volume.u8", 256u * 256u * 256u)};
  static const std::vector<Case> all = cases();
  std::ofstream memory;
  if (!outputDir.empty()) memory.open(outputDir + "/memory_ops.tsv");
  for (const Case& c : all) {
    const std::size_t pixels = pixelsOf(c);
    const std::size_t bytes = pixels * (c.sum ? sizeof(float) : 1);
    std::vector<unsigned char> ours(bytes);
    runOurs(c, inputs, ours.data(), 1);
    for (unsigned threads : {2u, 8u}) {
      std::vector<unsigned char> threaded(bytes);
      runOurs(c, inputs, threaded.data(), threads);
      if (threaded != ours) {
        std::cerr << c.name << ": " << threads << " threads give another image\n";
        return 1;
      }
    }
    if (!outputDir.empty()) {
      writeRaw(outputDir + "/" + c.name + (c.sum ? ".f32" : ".u8"), ours);
      for (unsigned threads : {1u, kThreads}) {
        const PeakHeap heap;
        runOurs(c, inputs, ours.data(), threads);
        memory << c.name << '\t' << threads << '\t' << heap.bytesBeyondStart() << '\n';
      }
      continue;
    }
    for (unsigned threads : {1u, kThreads}) {
      const Case* cp = &c;
      benchmark::RegisterBenchmark(
          (c.name + "/ours/threads:" + std::to_string(threads)).c_str(),
          [cp, threads, bytes, pixels](benchmark::State& state) {
            timeJob(state, [&](void* out) { runOurs(*cp, inputs, out, threads); }, bytes, pixels);
          })->UseRealTime()->Unit(benchmark::kMillisecond);
    }
#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
    if (c.sizes.size() == 2) {
      const auto job = openCvJob(c, inputs);
      std::vector<unsigned char> theirs(bytes);
      job(theirs.data());
      if (theirs != ours) {
        std::cerr << c.name << ": OpenCV's output differs from ours\n";
        return 1;
      }
      benchmark::RegisterBenchmark((c.name + "/opencv").c_str(),
                                   [job, bytes, pixels](benchmark::State& state) {
                                     timeJob(state, job, bytes, pixels);
                                   })->UseRealTime()->Unit(benchmark::kMillisecond);
    }
#endif
  }
  if (!outputDir.empty()) return 0;
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
