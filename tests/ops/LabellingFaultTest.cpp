// Failed allocations inside labelling and reconstruction: each request of
// operator new fails in turn; the operation either completes with the
// right image or leaves with std::bad_alloc, from worker threads too, and
// releases every block it took. A failed labelling in one thread leaves its
// labels as they were: nothing is written before every run is numbered.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "AllocationFaults.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;

const std::vector<std::size_t> kSizes = {70, 9};

std::vector<std::uint8_t> speckles() {
  std::vector<std::uint8_t> pixels(70 * 9);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 % 11 < 5 ? i % 3 : 0);
  return pixels;
}

TEST(LabellingFaults, LabellingLeavesCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint8_t> pixels = speckles();
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  for (bool regions : {false, true}) {
    for (unsigned threads : {1u, 3u}) {
      std::vector<std::int32_t> expected(pixels.size());
      const auto label = [&](std::int32_t* labels) {
        const ConstImageView input(pixels.data(), kSizes);
        const ImageView output(labels, kSizes);
        return regions ? labelRegions(input, output, full, 0.0, threads)
                       : labelComponents(input, output, full, threads);
      };
      const std::size_t count = label(expected.data());
      const long requests = fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        std::vector<std::int32_t> labels(pixels.size(), -1);
        std::size_t result = 0;
        bool completed = false;
        try {
          const Armed armed(failure);
          result = label(labels.data());
          completed = true;
        } catch (const std::bad_alloc&) {
        }
        if (completed) {
          EXPECT_EQ(result, count) << "request " << failure.request();
          EXPECT_EQ(labels, expected) << "request " << failure.request();
        } else if (threads == 1) {
          EXPECT_EQ(labels, std::vector<std::int32_t>(pixels.size(), -1)) << "request " << failure.request();
        }
      });
      EXPECT_GE(requests, 1);
    }
  }
}

TEST(LabellingFaults, ReconstructionLeavesCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint8_t> mask = speckles();
  std::vector<std::uint8_t> seed(mask.size(), 0);
  for (std::size_t i = 0; i < seed.size(); i += 29) seed[i] = mask[i];
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  std::vector<std::uint8_t> expected(mask.size());
  reconstruction(ConstImageView(seed.data(), kSizes), ConstImageView(mask.data(), kSizes),
                 ImageView(expected.data(), kSizes), full);
  const long requests = fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
    std::vector<std::uint8_t> output(mask.size(), 0);
    bool completed = false;
    try {
      const Armed armed(failure);
      reconstruction(ConstImageView(seed.data(), kSizes), ConstImageView(mask.data(), kSizes),
                     ImageView(output.data(), kSizes), full);
      completed = true;
    } catch (const std::bad_alloc&) {
    }
    if (completed) {
      EXPECT_EQ(output, expected) << "request " << failure.request();
    }
  });
  EXPECT_GE(requests, 1);
}

}  // namespace
}  // namespace zvneighborhood::ops
