// The watershed on several threads against one thread, on random images
// whose masks fall into many components (and, without a mask, whose markers
// wall parts off): the same labels, whatever the options.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zvneighborhood/ops/Watershed.h"

namespace zvneighborhood::ops {
namespace {

// The 3-D offsets with at most `connectivity` nonzero steps of one.
Footprint connected(int connectivity) {
  Neighborhood neighbors(3);
  for (std::int64_t z = -1; z <= 1; ++z)
    for (std::int64_t y = -1; y <= 1; ++y)
      for (std::int64_t x = -1; x <= 1; ++x)
        if ((x != 0) + (y != 0) + (z != 0) <= connectivity) neighbors.addNeighbor({x, y, z});
  return Footprint(neighbors);
}

TEST(WatershedThreads, LabelsDoNotDependOnTheThreadCount) {
  const std::vector<std::size_t> sizes = {41, 23, 7};
  const std::size_t count = 41 * 23 * 7;
  std::mt19937 random(20);
  for (int trial = 0; trial < 24; ++trial) {
    std::vector<std::uint8_t> image(count);
    std::vector<std::uint8_t> mask(count);
    std::vector<std::int32_t> markers(count, 0);
    for (std::size_t p = 0; p < count; ++p) {
      image[p] = static_cast<std::uint8_t>(random() % (trial % 2 ? 4 : 60));
      mask[p] = random() % 100 < 60;
      if (random() % 100 < 4) markers[p] = static_cast<std::int32_t>(1 + random() % 5);
      if (trial % 3 == 2 && p % 41 % 6 == 0) markers[p] = 1 + p % 2;  // walls of markers
    }
    WatershedOptions options;
    if (trial % 3 != 2) options.mask = ConstImageView(mask.data(), sizes);
    options.compactness = trial % 4 == 1 ? 0.5 : 0;
    options.watershedLine = trial % 5 == 3;
    options.markerTies = trial % 7 == 6 ? MarkerTies::raster : MarkerTies::peerHeap;
    const Footprint footprint = connected(1 + trial % 3);
    std::vector<std::int32_t> one = markers;
    watershed(ConstImageView(image.data(), sizes), ImageView(one.data(), sizes), footprint, options);
    for (unsigned threads : {2u, 5u, 0u}) {
      options.threads = threads;
      std::vector<std::int32_t> many = markers;
      watershed(ConstImageView(image.data(), sizes), ImageView(many.data(), sizes), footprint,
                options);
      EXPECT_EQ(many, one) << "trial " << trial << ", threads " << threads;
    }
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
