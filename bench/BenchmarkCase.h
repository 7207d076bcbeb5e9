#ifndef ZVNEIGHBORHOOD_BENCH_BENCHMARKCASE_H
#define ZVNEIGHBORHOOD_BENCH_BENCHMARKCASE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvbench {

using Offsets = std::vector<std::int64_t>;

// One benchmark job: out[p] = sum of in[q] over the in-bounds neighbors q of
// every pixel p, float32, dimension 0 fastest, neighbors summed in list order.
struct BenchmarkCase {
  std::string name;          // "C1", or "full/N=3", "disk/r=4" in the scaling table
  std::string description;   // for the report
  std::vector<std::size_t> imageSize;
  std::vector<Offsets> neighbors;
  bool scalingTable = false;

  std::size_t numPixels() const;
  std::size_t numDims() const { return imageSize.size(); }
  // Strides of the column-major layout, one more entry than dimensions: the
  // last is the pixel count.
  std::vector<std::size_t> strides() const;
  std::vector<std::int64_t> linearOffsets() const;
  // Per dimension, how far the neighborhood reaches below (reachBelow, >= 0)
  // and above (reachAbove, >= 0) the centre.
  Offsets reachBelow() const;
  Offsets reachAbove() const;
  // Share of the pixels whose whole neighborhood lies inside the image.
  double interiorFraction() const;
};

// All 3^numDims offsets with components -1, 0, 1, dimension 0 varying fastest.
std::vector<Offsets> fullNeighborhood(std::size_t numDims);
// Two-dimensional disk of radius r: the offsets (dx, dy) with
// dx^2 + dy^2 <= r^2 + r, i.e. within r + 1/2 of the centre, listed with dx
// varying fastest. Radius 3 gives the 37 offsets of a 7 x 7 disk.
std::vector<Offsets> diskNeighborhood(int radius);

// C1 to C4, then the scaling cases.
const std::vector<BenchmarkCase>& allCases();
const BenchmarkCase* findCase(const std::string& name);

// Reproducible input in [0, 1), the same for every run.
const std::vector<float>& inputImage(const BenchmarkCase& benchCase);
// The naive row's output, computed once; every other row is compared with it.
const std::vector<float>& referenceOutput(const BenchmarkCase& benchCase);

}  // namespace zvbench

#endif
