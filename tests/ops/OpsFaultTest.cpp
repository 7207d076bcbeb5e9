// Failed allocations inside the operations: each request of operator new
// fails in turn; the operation either completes with the right image or
// leaves with std::bad_alloc, from worker threads too, and releases every
// block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "AllocationFaults.h"
#include "SameOrBadAlloc.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Morphology.h"

namespace zvneighborhood::ops {
namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;

// Builds the footprint anew at each call. The tests call it inside the operation they run, so the
// allocations made here are among the requests that fail. The values follow the order in which the
// neighbors are added, x fastest, from -4 at (-1, -1) through 0 at the center to 4 at (1, 1).
Footprint box3x3(bool withValues) {
  Neighborhood box(2);
  std::vector<double> values;
  for (std::int64_t y = -1; y <= 1; ++y)
    for (std::int64_t x = -1; x <= 1; ++x) {
      box.addNeighbor({x, y});
      values.push_back(static_cast<double>(x + 3 * y));
    }
  return withValues ? Footprint(box, values) : Footprint(box);
}

// Runs operation(input, output) with every request failing in turn and
// compares each completed output with the one an unarmed run gives.
void expectCleanFailures(const std::function<void(const ConstImageView&, const ImageView&)>& operation,
                         bool inPlace) {
  std::vector<std::uint16_t> pixels(70 * 9);
  // 37 has no factor in common with 1000, so the 630 pixels all differ: pixel 27 holds 999, pixel
  // 28 holds 36. A pixel read from or written to the wrong place therefore shows up in the
  // comparison.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 37 % 1000);
  std::vector<std::uint16_t> expected = pixels;
  // The reference run writes to a separate buffer even when inPlace is set, so an in-place run is
  // held to the image a separate output gets.
  operation(ConstImageView(pixels.data(), {70, 9}), ImageView(expected.data(), {70, 9}));
  const long requests = fault::failEachRequestInTurn(Allocator::OperatorNew, [&](InjectedFailure& failure) {
    // Both buffers are made afresh for each request and before arming, so their own allocations
    // are not among those made to fail and no run sees what an aborted one left behind.
    std::vector<std::uint16_t> input = pixels;
    std::vector<std::uint16_t> output(input.size(), 0);
    std::uint16_t* target = inPlace ? input.data() : output.data();
    bool completed = false;
    try {
      // Lives just for the try block: it is gone before the handler and the checks below run,
      // which allocate vectors and messages of their own.
      const Armed armed(failure);
      operation(ConstImageView(input.data(), {70, 9}), ImageView(target, {70, 9}));
      completed = true;
    } catch (const std::bad_alloc&) {
    }
    // A run may complete although a request failed, if the operation can do without that block.
    // The image must then be right in full, not merely partly written.
    if (completed) {
      EXPECT_EQ(std::vector<std::uint16_t>(target, target + input.size()), expected)
          << "request " << failure.request();
    } else if (!inPlace) {
      // After a failure a separate output may hold anything, but the input must be untouched. In
      // place the input is the target and may be partly written, so nothing is compared.
      EXPECT_EQ(input, pixels) << "request " << failure.request();
    }
  });
  // With no request counted the loop would have tested no failure at all, and the test would pass
  // without meaning.
  EXPECT_GE(requests, 1);
}

// The forms that return a new image, with its pixels copied to output.
void copyInto(const Image& image, const ImageView& output) {
  // One flat copy is enough because expectCleanFailures lays its output out without gaps. Both
  // sides must hold uint16: 630 pixels make 1260 bytes.
  std::memcpy(output.data(), image.data<std::uint16_t>(), output.numPixels() * sizeof(std::uint16_t));
}

TEST(OpsFaults, EveryOperationLeavesCleanlyOnEveryFailedAllocation) {
  // With one thread and with three, so that a failure inside a worker also has to reach the caller
  // as std::bad_alloc.
  for (unsigned threads : {1u, 3u}) {
    FilterOptions options;
    options.mode = BoundaryMode::mirror;
    options.threads = threads;
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      greyDilation(in, out, box3x3(false), options);
    }, false);
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      greyErosion(in, out, box3x3(true), options);
    }, true);
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      morphologicalGradient(in, out, box3x3(false), options);
    }, false);
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      correlate(in, out, box3x3(true), options);
    }, true);
    expectCleanFailures([&](const ConstImageView& in, const ImageView& out) {
      convolve(in, out, box3x3(true), options);
    }, false);
  }
}

TEST(OpsFaults, CompositionsAndNewImagesLeaveCleanlyOnEveryFailedAllocation) {
  FilterOptions options;
  options.mode = BoundaryMode::constant;
  options.cval = 7;
  options.threads = 2;
  using Operation = std::function<void(const ConstImageView&, const ImageView&)>;
  // The array is built before anything is armed. Its lambdas hold options by reference, so options
  // has to outlive the loop below.
  const Operation operations[] = {
      [&](const ConstImageView& in, const ImageView& out) { greyOpening(in, out, box3x3(true), options); },
      [&](const ConstImageView& in, const ImageView& out) { greyClosing(in, out, box3x3(false), options); },
      [&](const ConstImageView& in, const ImageView& out) { whiteTopHat(in, out, box3x3(false), options); },
      [&](const ConstImageView& in, const ImageView& out) { blackTopHat(in, out, box3x3(true), options); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(greyErosion(in, box3x3(false), options), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(greyDilation(in, box3x3(true), options), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(greyOpening(in, box3x3(false), options), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(greyClosing(in, box3x3(false), options), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(whiteTopHat(in, box3x3(false), options), out); },
      [&](const ConstImageView& in, const ImageView& out) { copyInto(blackTopHat(in, box3x3(false), options), out); },
      [&](const ConstImageView& in, const ImageView& out) {
        copyInto(morphologicalGradient(in, box3x3(false), options), out);
      },
      [&](const ConstImageView& in, const ImageView& out) {
        // The result type is given as uint16 because copyInto reads the new image as uint16.
        copyInto(correlate(in, box3x3(true), ElementType::uint16, options), out);
      },
      [&](const ConstImageView& in, const ImageView& out) {
        copyInto(convolve(in, box3x3(false), ElementType::uint16, options), out);
      },
  };
  for (const Operation& operation : operations) expectCleanFailures(operation, false);
}

TEST(OpsFaults, FootprintsLeaveCleanlyOnEveryFailedAllocation) {
  // Dimension 0 runs fastest, so the rows are 1 0 1 and 1 1 0: four cells set, two left out. The
  // weight 1e-20 lies in a cell the mask leaves out, and so counts just where the weights are used
  // alone.
  const std::vector<std::uint8_t> cells = {1, 0, 1, 1, 1, 0};
  const std::vector<double> values = {0.5, 1e-20, -2, 3, 4, 5};
  const ConstImageView mask(cells.data(), {3, 2});
  const ConstImageView weights(values.data(), {3, 2});
  using Contents = std::pair<std::vector<Neighborhood::Offsets>, std::vector<double>>;
  // Reduces a footprint to plain vectors that can be compared with ==, so a result that lost an
  // offset or a value would differ.
  const auto contentsOf = [](const Footprint& footprint) {
    return Contents(footprint.offsets(), footprint.values());
  };
  expectSameOrBadAlloc<Contents>([&] { return contentsOf(Footprint::fromMask(mask, {1, 0})); });
  expectSameOrBadAlloc<Contents>(
      [&] { return contentsOf(Footprint::fromMaskAndValues(mask, weights)); });
  expectSameOrBadAlloc<Contents>([&] { return contentsOf(Footprint::fromWeights(weights, {-1, -1})); });
  expectSameOrBadAlloc<Contents>([&] { return contentsOf(box3x3(true).reflected()); });
}

}  // namespace
}  // namespace zvneighborhood::ops
