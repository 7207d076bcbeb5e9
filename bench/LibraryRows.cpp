// The library's rows: the walker, the processor's nextPixel, the linear
// traversal's forEachPixel and forEachRun, and slabs of the image covered by
// threads that each own a processor.
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "RowRegistry.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace zvbench {

namespace {

Neighborhood toNeighborhood(const BenchmarkCase& benchCase) {
  Neighborhood neighborhood(benchCase.numDims());
  for (const Offsets& neighbor : benchCase.neighbors) neighborhood.addNeighbor(neighbor);
  return neighborhood;
}

float sumOfNeighbors(const float* in, const std::size_t* neighbors, std::size_t count) {
  float sum = 0.0f;
  for (std::size_t j = 0; j < count; ++j) sum += in[neighbors[j]];
  return sum;
}

void walkerSum(const Neighborhood& neighborhood, const BenchmarkCase& benchCase, const float* in,
               float* out) {
  const std::size_t numDims = benchCase.numDims();
  NeighborhoodWalker walker(neighborhood, benchCase.imageSize.data(), numDims);
  walker.initForwardPixelScan();
  const std::size_t numPixels = benchCase.numPixels();
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    float sum = 0.0f;
    std::size_t neighbor;
    while (walker.getNextInboundsNeighbor(&neighbor, nullptr)) sum += in[neighbor];
    out[pixel] = sum;
    walker.incrementLocation();
  }
}

// Pixels [begin, end) with a processor of their own, positioned by setPixel.
void processorSum(const Neighborhood& neighborhood, const BenchmarkCase& benchCase,
                  const float* in, float* out, std::size_t begin, std::size_t end) {
  if (begin == end) return;
  NeighborhoodProcessor processor(neighborhood, benchCase.imageSize.data(), benchCase.numDims());
  processor.setPixel(begin);
  for (std::size_t pixel = begin;; ++pixel) {
    out[pixel] = sumOfNeighbors(in, processor.getInboundsNeighbors(),
                                processor.getNumInboundsNeighbors());
    if (pixel + 1 == end) return;
    processor.nextPixel();
  }
}

void forEachPixelSum(const Neighborhood& neighborhood, const BenchmarkCase& benchCase,
                     const float* in, float* out) {
  LinearTraversalNeighborhoodProcessor processor(neighborhood, benchCase.imageSize.data(),
                                                 benchCase.numDims());
  processor.forEachPixel(
      [in, out](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
        out[pixel] = sumOfNeighbors(in, neighbors, count);
      });
}

// out[p] for the length pixels from first on, one offset at a time: the
// inner loop has no dependence from pixel to pixel, so the compiler
// vectorizes it, and every pixel still adds its neighbors in neighbor order.
template <std::size_t length>
void offsetAtATimeBlock(const float* in, float* out, std::size_t first,
                        const std::int64_t* offsets, std::size_t count) {
  float sums[length] = {};
  for (std::size_t j = 0; j < count; ++j) {
    const float* source =
        in + static_cast<std::size_t>(static_cast<std::int64_t>(first) + offsets[j]);
    // Unrolled in full, so that the sums live in registers.
#pragma GCC unroll 64
    for (std::size_t i = 0; i < length; ++i) sums[i] += source[i];
  }
  std::copy_n(sums, length, out + first);
}

void offsetAtATimeRun(const float* in, float* out, std::size_t first, std::size_t length,
                      const std::int64_t* offsets, std::size_t count) {
  float* target = out + first;
  std::fill_n(target, length, 0.0f);
  for (std::size_t j = 0; j < count; ++j) {
    const float* source =
        in + static_cast<std::size_t>(static_cast<std::int64_t>(first) + offsets[j]);
    for (std::size_t i = 0; i < length; ++i) target[i] += source[i];
  }
}

// The run in blocks whose sums stay in registers, so that each offset adds
// to them without a load and a store of the output.
void forEachRunSum(const Neighborhood& neighborhood, const BenchmarkCase& benchCase,
                   const float* in, float* out) {
  constexpr std::size_t blockLength = 16;
  LinearTraversalNeighborhoodProcessor processor(neighborhood, benchCase.imageSize.data(),
                                                 benchCase.numDims());
  processor.forEachRun([in, out](std::size_t firstPixel, std::size_t runLength,
                                 const std::int64_t* offsets, std::size_t count) {
    if (runLength < blockLength) {
      offsetAtATimeRun(in, out, firstPixel, runLength, offsets, count);
      return;
    }
    // The last block ends with the run, overlapping the one before it: its
    // pixels get the same sums again.
    const std::size_t lastBlock = firstPixel + runLength - blockLength;
    for (std::size_t pixel = firstPixel; pixel < lastBlock; pixel += blockLength)
      offsetAtATimeBlock<blockLength>(in, out, pixel, offsets, count);
    offsetAtATimeBlock<blockLength>(in, out, lastBlock, offsets, count);
  });
}

void slabParallelSum(const Neighborhood& neighborhood, const BenchmarkCase& benchCase,
                     const float* in, float* out, unsigned numThreads) {
  const std::size_t numPixels = benchCase.numPixels();
  const auto slabStart = [numPixels, numThreads](unsigned slab) {
    return numPixels / numThreads * slab + std::min<std::size_t>(slab, numPixels % numThreads);
  };
  std::vector<std::thread> workers;
  for (unsigned slab = 1; slab < numThreads; ++slab)
    workers.emplace_back(processorSum, std::cref(neighborhood), std::cref(benchCase), in, out,
                         slabStart(slab), slabStart(slab + 1));
  processorSum(neighborhood, benchCase, in, out, 0, slabStart(1));
  for (std::thread& worker : workers) worker.join();
}

using LibraryLoop = void (*)(const Neighborhood&, const BenchmarkCase&, const float*, float*);

// The rows of the build at the caller's flags follow the others, named with
// the flags; the slab rows and the scaling cases run in the first build only.
#ifdef ZVBENCH_CALLER_FLAGS
const std::string rowNameSuffix = " " ZVBENCH_CALLER_FLAGS;
constexpr int firstRowOrder = 14;
constexpr bool withSlabRows = false;
constexpr bool inScalingTable = false;
#else
const std::string rowNameSuffix;
constexpr int firstRowOrder = 10;
constexpr bool withSlabRows = true;
constexpr bool inScalingTable = true;
#endif

// position is the row's place among the four library rows.
Row libraryRow(std::string name, int position, LibraryLoop loop) {
  Row row{std::move(name) + rowNameSuffix, firstRowOrder + position,
          [loop](const BenchmarkCase& benchCase, const float* in) -> Job {
            return [loop, neighborhood = toNeighborhood(benchCase), &benchCase, in](float* out) {
              loop(neighborhood, benchCase, in, out);
            };
          }};
  row.inScalingTable = inScalingTable;
  return row;
}

const RowRegistration walkerRow{libraryRow("walker", 0, walkerSum)};
const RowRegistration nextPixelRow{libraryRow(
    "processor nextPixel", 1,
    [](const Neighborhood& neighborhood, const BenchmarkCase& benchCase, const float* in,
       float* out) { processorSum(neighborhood, benchCase, in, out, 0, benchCase.numPixels()); })};
const RowRegistration forEachPixelRow{libraryRow("forEachPixel", 2, forEachPixelSum)};
const RowRegistration forEachRunRow{libraryRow("forEachRun", 3, forEachRunSum)};

// Thread counts 2, 4, 8, ... below the machine's core count, then the count itself.
std::vector<unsigned> slabThreadCounts() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<unsigned> counts;
  for (unsigned count = 2; count < cores; count *= 2) counts.push_back(count);
  if (cores > 1) counts.push_back(cores);
  return counts;
}

std::vector<Row> slabRows() {
  std::vector<Row> rows;
  if (!withSlabRows) return rows;
  for (unsigned numThreads : slabThreadCounts()) {
    Row row{"nextPixel slabs T=" + std::to_string(numThreads), 20 + static_cast<int>(numThreads),
            [numThreads](const BenchmarkCase& benchCase, const float* in) -> Job {
              return [numThreads, neighborhood = toNeighborhood(benchCase), &benchCase,
                      in](float* out) {
                slabParallelSum(neighborhood, benchCase, in, out, numThreads);
              };
            }};
    row.profiled = false;
    rows.push_back(std::move(row));
  }
  return rows;
}

const RowRegistration slabRowsRegistration{slabRows()};

}  // namespace

}  // namespace zvbench
