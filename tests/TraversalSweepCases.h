#ifndef ZVNEIGHBORHOOD_TESTS_TRAVERSALSWEEPCASES_H
#define ZVNEIGHBORHOOD_TESTS_TRAVERSALSWEEPCASES_H

// The cases of the traversal sweep: the small images, the neighborhoods made
// of offsets of the 3 x 3 x 3 cube, and the brute-force model of every cube
// offset on each image with the border configuration of each pixel.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BruteForceNeighbors.h"
#include "NeighborhoodLists.h"
#include "Subscripts.h"
#include "zvneighborhood/Neighborhood.h"

namespace traversal_sweep {

using Sizes = std::vector<std::size_t>;

constexpr std::size_t kCubeDims = 3;
constexpr std::size_t kCubeOffsets = 27;
constexpr std::size_t kOutside = SIZE_MAX;

enum Border : std::size_t { kBothEdges, kLowEdge, kInterior, kHighEdge, kNumBorders };
constexpr std::size_t kMaxConfigurations = kNumBorders * kNumBorders * kNumBorders;

inline Border borderOf(std::size_t subscript, std::size_t size) {
  if (size == 1) return kBothEdges;
  if (subscript == 0) return kLowEdge;
  return subscript + 1 == size ? kHighEdge : kInterior;
}

// A neighborhood of numDims dimensions whose neighbors are offsets of the
// cube, named by their column-major number in it, in neighbor order.
struct CubeNeighborhood {
  std::size_t numDims;
  std::vector<std::size_t> cubeOffsets;
};

inline Neighborhood::Offsets cubeOffset(std::size_t number, std::size_t numDims) {
  Neighborhood::Offsets offsets;
  for (std::size_t subscript : subscriptsOf(number, Sizes(kCubeDims, 3))) {
    offsets.push_back(static_cast<std::int64_t>(subscript) - 1);
  }
  offsets.resize(numDims);
  return offsets;
}

inline Neighborhood toNeighborhood(const CubeNeighborhood& n) {
  std::vector<Neighborhood::Offsets> list;
  for (std::size_t number : n.cubeOffsets) list.push_back(cubeOffset(number, n.numDims));
  return neighborhoodFromList(n.numDims, list);
}

inline std::string describe(const CubeNeighborhood& n) {
  std::string text = std::to_string(n.numDims) + "-d neighborhood:";
  for (std::size_t number : n.cubeOffsets) {
    text += " (";
    for (std::int64_t offset : cubeOffset(number, n.numDims)) text += std::to_string(offset) + ",";
    text.back() = ')';
  }
  return text;
}

inline std::string describe(const Sizes& size) {
  std::string text = "image";
  for (std::size_t s : size) text += " " + std::to_string(s);
  return text;
}

// Every subset of the offsets of the row (numDims 1) or square (2), whose
// offsets lie in the cube's middle plane and row.
inline std::vector<CubeNeighborhood> allSubsets(std::size_t numDims) {
  const std::size_t count = numDims == 1 ? 3 : 9;
  const std::size_t first = numDims == 1 ? 12 : 9;  // (-1, 0, 0) or (-1, -1, 0)
  std::vector<CubeNeighborhood> subsets;
  for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
    CubeNeighborhood n{numDims, {}};
    for (std::size_t j = 0; j < count; ++j) {
      if (mask >> j & 1) n.cubeOffsets.push_back(first + j);
    }
    subsets.push_back(n);
  }
  return subsets;
}

inline CubeNeighborhood cubeSubset(const std::vector<Neighborhood::Offsets>& list) {
  CubeNeighborhood n{kCubeDims, {}};
  for (const Neighborhood::Offsets& offsets : list) {
    n.cubeOffsets.push_back(static_cast<std::size_t>(offsets[0] + 1 + 3 * (offsets[1] + 1) +
                                                     9 * (offsets[2] + 1)));
  }
  return n;
}

// The empty cube, the full one (the 26-connectivity) and the full one without
// its centre, each of its six faces, the 6- and 18-connectivities, each offset
// alone, then a seeded sample: sparse, half full and dense subsets, every
// other one in shuffled order.
inline std::vector<CubeNeighborhood> cubeSubsets(std::size_t sampleSize) {
  std::vector<CubeNeighborhood> subsets = {cubeSubset({}), cubeSubset(blockNeighbors(3, 3))};
  CubeNeighborhood hollow = subsets.back();
  hollow.cubeOffsets.erase(hollow.cubeOffsets.begin() + 13);
  subsets.push_back(hollow);
  for (std::size_t k = 0; k < kCubeDims; ++k) {
    for (std::int64_t side : {-1, 1}) {
      std::vector<Neighborhood::Offsets> face;
      for (const Neighborhood::Offsets& offsets : blockNeighbors(3, 3)) {
        if (offsets[k] == side) face.push_back(offsets);
      }
      subsets.push_back(cubeSubset(face));
    }
  }
  subsets.push_back(cubeSubset(blockNeighbors(3, 1)));
  subsets.push_back(cubeSubset(blockNeighbors(3, 2)));
  for (std::size_t number = 0; number < kCubeOffsets; ++number) {
    subsets.push_back(CubeNeighborhood{kCubeDims, {number}});
  }
  std::mt19937_64 random(27);
  const double densities[] = {0.1, 0.5, 0.9};
  for (std::size_t i = 0; i < sampleSize; ++i) {
    std::bernoulli_distribution taken(densities[i % 3]);
    CubeNeighborhood n{kCubeDims, {}};
    for (std::size_t number = 0; number < kCubeOffsets; ++number) {
      if (taken(random)) n.cubeOffsets.push_back(number);
    }
    if (i % 2 == 1) std::shuffle(n.cubeOffsets.begin(), n.cubeOffsets.end(), random);
    subsets.push_back(n);
  }
  return subsets;
}

// The brute-force model on one image for all the cube's offsets, worked out
// once: each pixel's subscripts in three dimensions, where each offset leads
// from it (kOutside when out of bounds), and its border configuration.
struct ImageModel {
  Sizes size;
  std::size_t numPixels = 0;
  std::vector<Sizes> subscripts;
  std::vector<std::size_t> neighborIndex;  // pixel * kCubeOffsets + cube offset
  std::vector<std::size_t> configuration;  // the digits, base kNumBorders, of the borders
};

inline ImageModel modelOf(const Sizes& size) {
  ImageModel image;
  image.size = size;
  const BruteForceNeighbors model(blockNeighbors(3, 3), kCubeDims, size);
  image.numPixels = model.numPixels();
  image.neighborIndex.assign(image.numPixels * kCubeOffsets, kOutside);
  for (std::size_t pixel = 0; pixel < image.numPixels; ++pixel) {
    const ModelPixel at = model.at(pixel);
    image.subscripts.push_back(at.subscripts);
    for (std::size_t j = 0; j < at.numbers.size(); ++j) {
      image.neighborIndex[pixel * kCubeOffsets + at.numbers[j]] = at.indices[j];
    }
    std::size_t configuration = 0;
    for (std::size_t k = size.size(); k-- > 0;) {
      configuration = configuration * kNumBorders + borderOf(at.subscripts[k], size[k]);
    }
    image.configuration.push_back(configuration);
  }
  return image;
}

// The border configurations an image offers: the low and high edges where a
// size is above 1, the interior where it is 3, both edges at once where it is 1.
inline std::vector<bool> configurationsOffered(const Sizes& size) {
  std::vector<bool> offered(1, true);
  for (std::size_t k = 0; k < size.size(); ++k) {
    std::vector<Border> borders = {kBothEdges};
    if (size[k] > 1) borders = {kLowEdge, kHighEdge};
    if (size[k] > 2) borders.push_back(kInterior);
    std::vector<bool> next(offered.size() * kNumBorders, false);
    for (std::size_t c = 0; c < offered.size(); ++c) {
      for (Border border : borders) next[c + offered.size() * border] = offered[c];
    }
    offered = next;
  }
  return offered;
}

// Every image of sizes 1 to 3 in 1 to 3 dimensions.
inline std::vector<Sizes> allImageSizes() {
  std::vector<Sizes> sizes;
  for (std::size_t numDims = 1; numDims <= 3; ++numDims) {
    const Sizes threes(numDims, 3);
    std::size_t count = 1;
    for (std::size_t k = 0; k < numDims; ++k) count *= 3;
    for (std::size_t j = 0; j < count; ++j) {
      Sizes size = subscriptsOf(j, threes);
      for (std::size_t& s : size) ++s;
      sizes.push_back(size);
    }
  }
  return sizes;
}

}  // namespace traversal_sweep

#endif
