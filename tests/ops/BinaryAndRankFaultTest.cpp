// Failed allocations inside binary morphology and the rank filters: each
// request of operator new fails in turn; the operation either completes
// with the right image or leaves with std::bad_alloc, from worker threads
// too, and releases every block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "AllocationFaults.h"
#include "zvneighborhood/ops/BinaryMorphology.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace zvneighborhood::ops {
namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;

Footprint box(std::int64_t radius) {
  Neighborhood neighborhood(2);
  for (std::int64_t y = -radius; y <= radius; ++y)
    for (std::int64_t x = -radius; x <= radius; ++x) neighborhood.addNeighbor({x, y});
  return Footprint(neighborhood);
}

void expectCleanFailures(
    const std::function<void(const ConstImageView&, const ImageView&)>& operation) {
  std::vector<std::uint16_t> pixels(70 * 9);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>(i * 37 % 1000 < 600 ? i * 37 % 1000 : 0);
  std::vector<std::uint16_t> expected(pixels.size(), 0);
  operation(ConstImageView(pixels.data(), {70, 9}), ImageView(expected.data(), {70, 9}));
  const long requests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        std::vector<std::uint16_t> output(pixels.size(), 0);
        bool completed = false;
        try {
          const Armed armed(failure);
          operation(ConstImageView(pixels.data(), {70, 9}), ImageView(output.data(), {70, 9}));
          completed = true;
        } catch (const std::bad_alloc&) {
        }
        if (completed) {
          EXPECT_EQ(output, expected) << "request " << failure.request();
        }
      });
  EXPECT_GE(requests, 1);
}

TEST(BinaryAndRankFaults, EveryOperationLeavesCleanlyOnEveryFailedAllocation) {
  for (unsigned threads : {1u, 3u}) {
    FilterOptions options;
    options.mode = BoundaryMode::mirror;
    options.threads = threads;
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      medianFilter(in, out, box(1), options);
    });
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      rankFilter(in, out, box(3), 30, options);
    });
    BinaryOptions binary;
    binary.iterations = -1;
    binary.threads = threads;
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      BinaryOptions masked = binary;
      masked.mask = in;
      binaryDilation(in, out, box(1), masked);
    });
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      binaryFillHoles(in, out, box(1), threads);
    });
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
