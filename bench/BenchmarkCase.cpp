/*
 * Defines the table of benchmark cases and works out, from a case's image size and neighbor list,
 * the strides, linear offsets, reach and interior share that the summing loops need. allCases
 * builds the table on first use and findCase returns pointers into it. inputImage and
 * referenceOutput keep one image per case name, so names must be unique. The reference is computed
 * from the cached input, so asking for it makes both. The image caches have no lock and must be
 * filled from one thread at a time.
 */
#include "BenchmarkCase.h"

#include <algorithm>
#include <map>

#include "HandWrittenLoops.h"

namespace zvbench {

std::size_t BenchmarkCase::numPixels() const { return strides().back(); }

// A running product of the sizes: {64, 64, 64} gives {1, 64, 4096, 262144}.
std::vector<std::size_t> BenchmarkCase::strides() const {
  std::vector<std::size_t> result(imageSize.size() + 1, 1);
  for (std::size_t k = 0; k < imageSize.size(); ++k) result[k + 1] = result[k] * imageSize[k];
  return result;
}

std::vector<std::int64_t> BenchmarkCase::linearOffsets() const {
  const std::vector<std::size_t> stride = strides();
  std::vector<std::int64_t> result;
  // Each offset becomes its dot product with the strides, in neighbor order: (-1, -1) on 512 x 512
  // gives -1 - 512 = -513. The stride is cast to signed first, or a negative component would be
  // converted to unsigned.
  for (const Offsets& neighbor : neighbors) {
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < neighbor.size(); ++k)
      offset += neighbor[k] * static_cast<std::int64_t>(stride[k]);
    result.push_back(offset);
  }
  return result;
}

Offsets BenchmarkCase::reachBelow() const {
  // Starting from 0 keeps the reach non-negative even when every neighbor lies above the centre.
  Offsets reach(numDims(), 0);
  for (const Offsets& neighbor : neighbors)
    for (std::size_t k = 0; k < reach.size(); ++k) reach[k] = std::max(reach[k], -neighbor[k]);
  return reach;
}

Offsets BenchmarkCase::reachAbove() const {
  Offsets reach(numDims(), 0);
  for (const Offsets& neighbor : neighbors)
    for (std::size_t k = 0; k < reach.size(); ++k) reach[k] = std::max(reach[k], neighbor[k]);
  return reach;
}

double BenchmarkCase::interiorFraction() const {
  const Offsets below = reachBelow();
  const Offsets above = reachAbove();
  double fraction = 1.0;
  for (std::size_t k = 0; k < numDims(); ++k) {
    const auto size = static_cast<std::int64_t>(imageSize[k]);
    // The clamp covers images narrower than the neighborhood; without it, two negative factors
    // would multiply to a positive share. For C1 the result is (510 / 512)^2, about 0.992.
    fraction *= static_cast<double>(std::max<std::int64_t>(0, size - below[k] - above[k])) /
                static_cast<double>(size);
  }
  return fraction;
}

std::vector<Offsets> fullNeighborhood(std::size_t numDims) {
  std::vector<Offsets> result;
  Offsets neighbor(numDims, -1);
  // Counts like an odometer with digits -1, 0, 1: trailing ones reset to -1 and the next component
  // goes up, so (1, -1) is followed by (-1, 0). When every component was 1 the carry runs off the
  // end and the list is complete.
  while (true) {
    result.push_back(neighbor);
    std::size_t k = 0;
    while (k < numDims && neighbor[k] == 1) neighbor[k++] = -1;
    if (k == numDims) return result;
    ++neighbor[k];
  }
}

std::vector<Offsets> diskNeighborhood(int radius) {
  std::vector<Offsets> result;
  for (std::int64_t dy = -radius; dy <= radius; ++dy)
    for (std::int64_t dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= radius * radius + radius) result.push_back({dx, dy});
  return result;
}

namespace {

std::vector<BenchmarkCase> buildCases() {
  std::vector<BenchmarkCase> cases = {
      {"C1", "2-D 512 x 512, 3 x 3", {512, 512}, fullNeighborhood(2)},
      {"C2", "3-D 128^3, 3 x 3 x 3", {128, 128, 128}, fullNeighborhood(3)},
      {"C3", "2-D 2048 x 2048, 3 x 3", {2048, 2048}, fullNeighborhood(2)},
      {"C4", "2-D 512 x 512, 7 x 7 disk", {512, 512}, diskNeighborhood(3)},
  };
  // About 2^18 pixels in every dimension count, so that the neighbor count
  // is what changes from row to row.
  const std::vector<std::vector<std::size_t>> scalingSizes = {
      {262144}, {512, 512}, {64, 64, 64}, {22, 22, 22, 22}, {12, 12, 12, 12, 12}};
  // Entry n - 1 of scalingSizes must have n dimensions, since n also sets the dimension of the
  // neighborhood.
  for (std::size_t n = 1; n <= scalingSizes.size(); ++n) {
    BenchmarkCase full{"full/N=" + std::to_string(n), "", scalingSizes[n - 1], fullNeighborhood(n),
                       true};
    std::string sizes;
    for (std::size_t size : full.imageSize) sizes += (sizes.empty() ? "" : " x ") + std::to_string(size);
    full.description = "3^" + std::to_string(n) + " on " + sizes;
    cases.push_back(full);
  }
  for (int radius = 1; radius <= 10; ++radius)
    cases.push_back({"disk/r=" + std::to_string(radius),
                     "disk of radius " + std::to_string(radius) + " on 512 x 512",
                     {512, 512},
                     diskNeighborhood(radius),
                     true});
  return cases;
}

}  // namespace

const std::vector<BenchmarkCase>& allCases() {
  static const std::vector<BenchmarkCase> cases = buildCases();
  return cases;
}

const BenchmarkCase* findCase(const std::string& name) {
  for (const BenchmarkCase& benchCase : allCases())
    if (benchCase.name == name) return &benchCase;
  return nullptr;
}

namespace {

using ImageCache = std::map<std::string, std::vector<float>>;

// The image of benchCase in cache, made by fill(pixels) on first use.
template <typename Fill>
const std::vector<float>& madeOnce(ImageCache& cache, const BenchmarkCase& benchCase, Fill fill) {
  // The lookup inserts an empty vector for a new name, and emptiness marks an image not yet made.
  // Map entries stay put on insertion, so references returned earlier remain valid.
  std::vector<float>& image = cache[benchCase.name];
  if (image.empty()) {
    image.resize(benchCase.numPixels());
    fill(image.data());
  }
  return image;
}

}  // namespace

const std::vector<float>& inputImage(const BenchmarkCase& benchCase) {
  static ImageCache images;
  return madeOnce(images, benchCase, [&benchCase](float* pixels) {
    // The state restarts for each case, so a smaller image holds the first pixels of a larger one.
    // It must not start at zero, which the shifts would never leave.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const std::size_t numPixels = benchCase.numPixels();
    for (std::size_t i = 0; i < numPixels; ++i) {
      // xorshift64*: 24 random bits give an exact float in [0, 1).
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      pixels[i] = static_cast<float>((state * 0x2545F4914F6CDD1Du) >> 40) * 0x1p-24f;
    }
  });
}

const std::vector<float>& referenceOutput(const BenchmarkCase& benchCase) {
  // Separate from the input cache, because both use the case name as key.
  static ImageCache outputs;
  return madeOnce(outputs, benchCase, [&benchCase](float* pixels) {
    naiveNeighborSum(benchCase, inputImage(benchCase).data(), pixels);
  });
}

}  // namespace zvbench
