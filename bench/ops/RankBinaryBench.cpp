// Median 3x3, 5x5 and 15x15, binary dilation 3x3 and disk r=3, hole filling
// and erosion until nothing changes on the 1000 x 1200 coins image: the operations library (1
// thread and every core) against OpenCV's medianBlur and dilate. Before anything is timed, every
// output is compared with scipy's (written by rank_binary_peers.py) and
// OpenCV's; a difference ends the program. It leaves PEER_OUTPUTS/memory_rank_binary.tsv:
// per case and thread count, the heap taken beyond the output.
// Usage: zvneighborhood_ops_rank_binary_bench INPUTS PEER_OUTPUTS [benchmark flags]
// (INPUTS from make_inputs.py, PEER_OUTPUTS from rank_binary_peers.py); bench/ops/run.sh runs it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "PeakHeap.h"
#include "zvneighborhood/ops/BinaryMorphology.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace {

using namespace zvneighborhood::ops;
using zvbench::ops::PeakHeap;

constexpr std::size_t kRows = 1000, kCols = 1200;  // numpy's shape: our sizes {1200, 1000}
// Dimension 0 is x, so pixel (x, y) sits at y * 1200 + x in the image buffers.
const std::vector<std::size_t> kSizes = {kCols, kRows};
// The thread count the report sets beside one thread.
constexpr unsigned kThreads = 8;

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  // A file that can't be opened reads as 0 bytes, so this check catches it along with one of the
  // wrong size.
  if (bytes.size() != kRows * kCols) {
    std::fprintf(stderr, "%s: expected %zu bytes, read %zu\n", path.c_str(), kRows * kCols,
                 bytes.size());
    std::exit(1);
  }
  return bytes;
}

std::vector<std::uint8_t> squareMask(std::size_t side) {
  return std::vector<std::uint8_t>(side * side, 1);
}

// Goes row by row over a square of side 2 * radius + 1 and sets 1 where the offset lies within the
// radius. For radius 3, (2, 2) is in as 8 <= 9 and (3, 1) is out as 10 > 9, which leaves 29 of 49
// entries set.
std::vector<std::uint8_t> diskMask(int radius) {
  std::vector<std::uint8_t> mask;
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x) mask.push_back(x * x + y * y <= radius * radius);
  return mask;
}

Footprint footprintOf(const std::vector<std::uint8_t>& mask, std::size_t side) {
  return Footprint::fromMask(ConstImageView(mask.data(), {side, side}));
}

// Hole filling and erosion until nothing changes have no OpenCV peer.
enum class Kind { median, dilation, fillHoles, erosionUntilStable };

// The mask holds side * side entries. The name also picks the scipy output that main reads, so
// renaming a case needs a file of the new name.
struct Case {
  std::string name;
  Kind kind;
  std::size_t side;
  std::vector<std::uint8_t> mask;
};

std::vector<std::uint8_t> crossMask() { return {0, 1, 0, 1, 1, 1, 0, 1, 0}; }

std::vector<Case> cases() {
  return {{"median3x3", Kind::median, 3, squareMask(3)},
          {"median5x5", Kind::median, 5, squareMask(5)},
          {"median15x15", Kind::median, 15, squareMask(15)},
          {"binary_dilation3x3", Kind::dilation, 3, squareMask(3)},
          {"binary_dilation_disk3", Kind::dilation, 7, diskMask(3)},
          {"binary_fill_holes_cross", Kind::fillHoles, 3, crossMask()},
          {"binary_erosion_until_stable_3x3", Kind::erosionUntilStable, 3, squareMask(3)}};
}

// Filled in main before the first case runs. The registered benchmarks read them later through raw
// pointers, so they must keep their size and contents until the end.
std::vector<std::uint8_t> coins, coinsBinary;

void runLibrary(const Case& c, const Footprint& footprint, std::vector<std::uint8_t>& out,
                unsigned threads) {
  const ConstImageView binary(coinsBinary.data(), kSizes);
  const ImageView output(out.data(), kSizes);
  BinaryOptions options;
  options.threads = threads;
  switch (c.kind) {
    case Kind::median: {
      FilterOptions filter;
      // medianBlur repeats the edge pixels beyond the border, so the library has to do the same
      // for the outputs to match.
      filter.mode = BoundaryMode::nearest;
      filter.threads = threads;
      return medianFilter(ConstImageView(coins.data(), kSizes), output, footprint, filter);
    }
    case Kind::dilation:
      return binaryDilation(binary, output, footprint, options);
    case Kind::fillHoles:
      return binaryFillHoles(binary, output, footprint, threads);
    case Kind::erosionUntilStable:
      // 0 iterations stands for repeating until nothing changes.
      options.iterations = 0;
      return binaryErosion(binary, output, footprint, options);
  }
}

// Whatever isn't a median is dilated, so main calls this for those two kinds alone. The input Mats
// wrap the global buffers without copying and take rows before columns, the reverse of kSizes.
void runOpenCv(const Case& c, const cv::Mat& kernel, cv::Mat& out) {
  if (c.kind == Kind::median) {
    const cv::Mat in(static_cast<int>(kRows), static_cast<int>(kCols), CV_8UC1, coins.data());
    cv::medianBlur(in, out, static_cast<int>(c.side));
  } else {
    const cv::Mat in(static_cast<int>(kRows), static_cast<int>(kCols), CV_8UC1, coinsBinary.data());
    cv::dilate(in, out, kernel);
  }
}

cv::Mat kernelOf(const Case& c) {
  cv::Mat kernel(static_cast<int>(c.side), static_cast<int>(c.side), CV_8UC1);
  // A newly created Mat has no gaps between its rows, so one flat index reaches every entry.
  for (std::size_t i = 0; i < c.mask.size(); ++i) kernel.data[i] = c.mask[i];
  return kernel;
}

// Stops at the first difference. The printed pixel is a linear index: 2405 is x = 5, y = 2. The
// buffer a must hold at least expected.size() bytes.
bool same(const std::string& what, const std::string& c, const std::uint8_t* a,
          const std::vector<std::uint8_t>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (a[i] != expected[i]) {
      std::fprintf(stderr, "%s, %s: pixel %zu is %d, scipy's %d\n", c.c_str(), what.c_str(), i,
                   a[i], expected[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUTS PEER_OUTPUTS [benchmark flags]\n", argv[0]);
    return 2;
  }
  // OpenCV's rows are its single-thread figures, beside ours at one thread.
  cv::setNumThreads(1);
  const std::string inputs = argv[1];
  const std::string peerOutputs = argv[2];
  coins = readBytes(inputs + "/coins.u8");
  coinsBinary = readBytes(inputs + "/coins_binary.u8");
  std::ofstream memory(peerOutputs + "/memory_rank_binary.tsv");
  for (const Case& c : cases()) {
    const std::vector<std::uint8_t> scipy = readBytes(peerOutputs + "/scipy_" + c.name + ".u8");
    const Footprint footprint = footprintOf(c.mask, c.side);
    const cv::Mat kernel = kernelOf(c);
    std::vector<std::uint8_t> ours(kRows * kCols);
    cv::Mat theirs;
    bool ok = true;
    for (unsigned threads : {1u, kThreads}) {
      // Constructed after ours is allocated, so the output is part of the starting level, and anew
      // for each thread count, so each run gets its own peak.
      const PeakHeap heap;
      runLibrary(c, footprint, ours, threads);
      memory << c.name << '\t' << threads << '\t' << heap.bytesBeyondStart() << '\n';
      ok = ok &&
           same("zvneighborhood threads " + std::to_string(threads), c.name, ours.data(), scipy);
    }
    const bool withOpenCv = c.kind == Kind::median || c.kind == Kind::dilation;
    if (withOpenCv) {
      runOpenCv(c, kernel, theirs);
      ok = ok && same("OpenCV", c.name, theirs.data, scipy);
    }
    if (!ok) return 1;
    for (unsigned threads : {1u, kThreads}) {
      // The lambda captures by value because it runs after this loop, when c, footprint and
      // threads are gone.
      benchmark::RegisterBenchmark(
          (c.name + "/ours/threads:" + std::to_string(threads)).c_str(),
          [c, footprint, threads](benchmark::State& state) {
            // Allocated outside the timed loop, so the iterations share one buffer.
            std::vector<std::uint8_t> out(kRows * kCols);
            for (auto _ : state) {
              runLibrary(c, footprint, out, threads);
              benchmark::DoNotOptimize(out.data());
            }
            // The rate is pixels * 1e-9 * iterations / seconds, and kInvert turns it into
            // nanoseconds per pixel. At 2.4 ms an iteration that is 0.0024 / 0.0012 = 2.
            // UseRealTime makes it wall time, not the calling thread's CPU time.
            state.counters["ns_per_pixel"] = benchmark::Counter(
                static_cast<double>(kRows * kCols) * 1e-9,
                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
          })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    if (!withOpenCv) continue;
    // The captured Mat shares the kernel's data by reference count and so keeps it alive after the
    // loop.
    benchmark::RegisterBenchmark(
        (c.name + "/opencv").c_str(),
        [c, kernel](benchmark::State& state) {
          cv::Mat out;
          for (auto _ : state) {
            // The first call allocates out; later ones reuse it, as size and type stay the same.
            runOpenCv(c, kernel, out);
            benchmark::DoNotOptimize(out.data);
          }
          state.counters["ns_per_pixel"] = benchmark::Counter(
              static_cast<double>(kRows * kCols) * 1e-9,
              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  // The benchmark library sees the program's name and the flags only.
  argv[2] = argv[0];
  // With one flag, argc is 4 and count is 2: the program's name, now in argv[2], and the flag.
  int count = argc - 2;
  benchmark::Initialize(&count, argv + 2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
