// Failed allocations inside binary morphology and the rank filters: each
// request of operator new fails in turn; the operation either completes
// with the right image or leaves with std::bad_alloc, from worker threads
// too, and releases every block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// Adds each offset from -radius to radius on both axes, the centre included, so the footprint
// holds (2 * radius + 1)^2 neighbors: 9 for radius 1, 25 for 2, 49 for 3. A rank passed with a box
// has to fit that count, as 30 does with the 49 of box(3).
Footprint box(std::int64_t radius) {
  Neighborhood neighborhood(2);
  for (std::int64_t y = -radius; y <= radius; ++y)
    for (std::int64_t x = -radius; x <= radius; ++x) neighborhood.addNeighbor({x, y});
  return Footprint(neighborhood);
}

// Runs the operation once undisturbed for the reference image, then hands failEachRequestInTurn a
// body that repeats it under failure. Only std::bad_alloc is caught, so another exception type
// leaves the body. The operation must give the same image on each call, whatever the thread count.
void expectCleanFailures(
    const std::function<void(const ConstImageView&, const ImageView&)>& operation) {
  std::vector<std::uint16_t> pixels(70 * 9);
  // Products below 600 stay and the others become 0: i = 16 gives 592, i = 17 gives 629 and so 0.
  // The image thus has varied values for the rank filters and both truths for the binary
  // operations.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>(i * 37 % 1000 < 600 ? i * 37 % 1000 : 0);
  std::vector<std::uint16_t> expected(pixels.size(), 0);
  operation(ConstImageView(pixels.data(), {70, 9}), ImageView(expected.data(), {70, 9}));
  const long requests =
      fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
        // Made before the Armed object, as the comparison comes after its scope, so the test's own
        // buffers stay out of the operation's requests.
        std::vector<std::uint16_t> output(pixels.size(), 0);
        bool completed = false;
        try {
          const Armed armed(failure);
          operation(ConstImageView(pixels.data(), {70, 9}), ImageView(output.data(), {70, 9}));
          completed = true;
        } catch (const std::bad_alloc&) {
        }
        // After std::bad_alloc the output may be partly written, so it is compared only when the
        // operation returned normally.
        if (completed) {
          EXPECT_EQ(output, expected) << "request " << failure.request();
        }
      });
  // With no request at all nothing would have been made to fail, and the test would pass without
  // checking anything.
  EXPECT_GE(requests, 1);
}

// The forms that return a new image, with its pixels copied to output.
void copyInto(const Image& image, const ImageView& output) {
  // Needs an image of uint16 pixels with as many pixels as output; both hold here because the
  // inputs are uint16 and the new image takes their size.
  std::memcpy(output.data(), image.data<std::uint16_t>(), output.numPixels() * sizeof(std::uint16_t));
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
    // Below 1 the passes repeat until one changes nothing, so the repeating code meets failures as
    // well.
    binary.iterations = -1;
    binary.threads = threads;
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      // The mask is the view given to this call, so it is set on a copy and binary itself never
      // keeps a view from an earlier run.
      BinaryOptions masked = binary;
      masked.mask = in;
      binaryDilation(in, out, box(1), masked);
    });
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      binaryFillHoles(in, out, box(1), threads);
    });
  }
}

TEST(BinaryAndRankFaults, OtherFormsAndNewImagesLeaveCleanlyOnEveryFailedAllocation) {
  FilterOptions constant;
  constant.mode = BoundaryMode::constant;
  // cval competes unconverted with the box's minimum: a pass of its own.
  constant.cval = -1;
  constant.threads = 2;
  BinaryOptions twice;
  twice.iterations = 2;
  twice.borderValue = true;
  twice.threads = 2;
  using Operation = std::function<void(const ConstImageView&, const ImageView&)>;
  // The reference run in expectCleanFailures has no handler, so every argument in this table must
  // be one the operation accepts. The lambdas hold constant and twice by reference; both outlive
  // the loop that calls them.
  const Operation operations[] = {
      [&](const ConstImageView& in, const ImageView& out) { percentileFilter(in, out, box(2), 70, constant); },
      [&](const ConstImageView& in, const ImageView& out) { rankFilter(in, out, box(1), 0, constant); },
      [&](const ConstImageView& in, const ImageView& out) { binaryErosion(in, out, box(1), twice); },
      [&](const ConstImageView& in, const ImageView& out) { binaryOpening(in, out, box(1), twice); },
      [&](const ConstImageView& in, const ImageView& out) { binaryClosing(in, out, box(1), twice); },
      [&](const ConstImageView& in, const ImageView& out) { binaryPropagation(in, out, box(1), in, false, 2); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(rankFilter(in, box(1), -2, constant), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(medianFilter(in, box(1), constant), out); },
      [&](const ConstImageView& in, const ImageView& out) {
        // The returned image is a temporary that lives until copyInto returns, so its pixels are
        // still there to copy.
        copyInto(percentileFilter(in, box(1), 20, constant), out);
      },
  };
  for (const Operation& operation : operations) expectCleanFailures(operation);
  // A new binary image is bool: its truths go to output as 0 and 1.
  const auto truths = [](const Image& image, const ImageView& output) {
    // The pixels are widened one at a time because copyInto would take sizeof(std::uint16_t) bytes
    // for each bool and run past the end of the image.
    const bool* bits = image.data<bool>();
    auto* pixels = static_cast<std::uint16_t*>(output.data());
    for (std::size_t p = 0; p < output.numPixels(); ++p) pixels[p] = bits[p];
  };
  const Operation binaries[] = {
      [&](const ConstImageView& in, const ImageView& out) { truths(binaryErosion(in, box(1), twice), out); },
      [&](const ConstImageView& in, const ImageView& out) { truths(binaryDilation(in, box(1), twice), out); },
      [&](const ConstImageView& in, const ImageView& out) { truths(binaryOpening(in, box(1), twice), out); },
      [&](const ConstImageView& in, const ImageView& out) { truths(binaryClosing(in, box(1), twice), out); },
      [&](const ConstImageView& in, const ImageView& out) {
        // No mask and a true border: truth enters from outside the image and nothing holds it
        // back.
        truths(binaryPropagation(in, box(1), std::nullopt, true, 2), out);
      },
      [&](const ConstImageView& in, const ImageView& out) { truths(binaryFillHoles(in, box(1), 2), out); },
  };
  for (const Operation& operation : binaries) expectCleanFailures(operation);
}

}  // namespace
}  // namespace zvneighborhood::ops
