// Slab parallelism: T threads each own a copy of one linear-traversal
// processor and cover a contiguous slab of pixels, which the range form of
// forEachPixel positions with setPixel. The job is out[p] = the sum of in[q]
// over p's in-bounds neighbors q on a 2048 x 2048 image with the 3 x 3 block;
// every thread count gives the same image, and the program prints how the
// time scales with the threads.
//
// Usage: zvneighborhood_slab_parallel [max-threads]
#include <zvneighborhood/Neighborhood.h>
#include <zvneighborhood/NeighborhoodProcessor.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

void sumSlab(LinearTraversalNeighborhoodProcessor& processor, std::size_t first, std::size_t end,
             const float* in, float* out) {
  processor.forEachPixel(first, end,
                         [in, out](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
                           float sum = 0.0f;
                           for (std::size_t j = 0; j < count; ++j) sum += in[neighbors[j]];
                           out[pixel] = sum;
                         });
}

// Splits the image into one slab per thread; returns the wall time in seconds.
double sumInSlabs(const LinearTraversalNeighborhoodProcessor& prototype, unsigned threads,
                  const float* in, float* out) {
  const std::size_t numPixels = prototype.getNumPixels();
  std::vector<LinearTraversalNeighborhoodProcessor> processors(threads, prototype);
  std::vector<std::thread> workers;
  const auto start = std::chrono::steady_clock::now();
  for (unsigned t = 0; t < threads; ++t) {
    const std::size_t first = numPixels * t / threads;
    const std::size_t end = numPixels * (t + 1) / threads;
    workers.emplace_back(sumSlab, std::ref(processors[t]), first, end, in, out);
  }
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned available = std::max(1u, std::thread::hardware_concurrency());
  const unsigned maxThreads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : available;
  if (maxThreads == 0) {
    std::fprintf(stderr, "usage: %s [max-threads]\n", argv[0]);
    return 2;
  }

  Neighborhood block(2);
  for (std::int64_t row = -1; row <= 1; ++row) {
    for (std::int64_t column = -1; column <= 1; ++column) block.addNeighbor({column, row});
  }
  const std::size_t size[] = {2048, 2048};
  const LinearTraversalNeighborhoodProcessor prototype(block, size, 2);
  const std::size_t numPixels = prototype.getNumPixels();
  std::vector<float> in(numPixels);
  for (std::size_t p = 0; p < numPixels; ++p) in[p] = static_cast<float>(p % 251) * 0.25f;

  std::vector<float> reference(numPixels);
  double oneThread = 0.0;
  std::printf("threads  ms (best of 5)  speed-up\n");
  std::vector<unsigned> threadCounts;
  for (unsigned threads = 1; threads < maxThreads; threads *= 2) threadCounts.push_back(threads);
  threadCounts.push_back(maxThreads);
  for (unsigned threads : threadCounts) {
    std::vector<float> out(numPixels);
    double best = 1e30;
    for (int repetition = 0; repetition < 5; ++repetition) {
      best = std::min(best, sumInSlabs(prototype, threads, in.data(), out.data()));
    }
    if (threads == 1) {
      reference = out;
      oneThread = best;
    } else if (out != reference) {
      std::fprintf(stderr, "%u threads gave a different image\n", threads);
      return 1;
    }
    std::printf("%7u  %14.2f  %8.2f\n", threads, best * 1e3, oneThread / best);
  }
  return 0;
}
