// Failed allocations inside labelling and reconstruction: each request of
// operator new fails in turn; the operation either completes with the
// right image or leaves with std::bad_alloc, from worker threads too, and
// releases every block it took. A failed labelling in one thread leaves its
// labels as they were: nothing is written before every run is numbered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "AllocationFaults.h"
#include "SameOrBadAlloc.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

using fault::Allocator;
using fault::Armed;
using fault::InjectedFailure;

// Runs labelling, reconstruction and face equivalences repeatedly on one small speckled image
// while allocations are made to fail. The first two tests compute the expected result undisturbed,
// then give failEachRequestInTurn a callable that arms the failure around the library call alone
// and checks the outcome afterwards. The later tests give expectSameOrBadAlloc a callable that
// returns its whole result. The image holds only 0, 1 and 2, so region labelling has two
// foreground values to keep apart.
const std::vector<std::size_t> kSizes = {70, 9};

std::vector<std::uint8_t> speckles() {
  std::vector<std::uint8_t> pixels(70 * 9);
  // Scatters the values without a random generator, so the image is the same in each run. Pixel 1
  // gives 37 % 11 = 4, below 5, and takes 1 % 3 = 1; pixel 2 gives 74 % 11 = 8 and stays 0.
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
        // Allocated before arming, so the injected failure cannot hit the test's own buffer. No
        // label is -1, so a label written before a failure shows.
        std::vector<std::int32_t> labels(pixels.size(), -1);
        std::size_t result = 0;
        bool completed = false;
        try {
          // Lives only to the end of the try block, also when an exception leaves it, so it is
          // gone before the checks allocate vectors and messages.
          const Armed armed(failure);
          result = label(labels.data());
          completed = true;
        } catch (const std::bad_alloc&) {
        }
        if (completed) {
          EXPECT_EQ(result, count) << "request " << failure.request();
          EXPECT_EQ(labels, expected) << "request " << failure.request();
        } else if (threads == 1) {
          // Only the single thread is held to an untouched buffer; after a failure with three
          // threads the contents go unchecked.
          EXPECT_EQ(labels, std::vector<std::int32_t>(pixels.size(), -1)) << "request " << failure.request();
        }
      });
      // With no request at all, nothing would have failed and the test would prove nothing.
      EXPECT_GE(requests, 1);
    }
  }
}

TEST(LabellingFaults, ReconstructionLeavesCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint8_t> mask = speckles();
  std::vector<std::uint8_t> seed(mask.size(), 0);
  // Copying from the mask keeps the seed at or below it everywhere. Pixel 58 is the first to carry
  // a nonzero value, 1.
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

// A new image's elements, copied out of the armed stretch.
std::vector<std::uint8_t> bytesOf(const Image& image, std::size_t size) {
  // The size counts bytes, not elements, so callers multiply the pixel count by the element width:
  // 630 int32 labels take 2520 bytes.
  std::vector<std::uint8_t> bytes(size);
  std::memcpy(bytes.data(), image.data<std::uint8_t>(), size);
  return bytes;
}

TEST(LabellingFaults, NewLabelsAndFaceEquivalencesLeaveCleanlyOnEveryFailedAllocation) {
  const std::vector<std::uint8_t> pixels = speckles();
  const ConstImageView input(pixels.data(), kSizes);
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  using Labels = std::pair<std::size_t, std::vector<std::uint8_t>>;
  for (unsigned threads : {1u, 3u}) {
    expectSameOrBadAlloc<Labels>([&] {
      const Labelling result = labelComponents(input, full, ElementType::int32, threads);
      return Labels(result.numComponents, bytesOf(result.labels, pixels.size() * 4));
    });
    expectSameOrBadAlloc<Labels>([&] {
      const Labelling result = labelRegions(input, full, 0.0, ElementType::int64, threads);
      return Labels(result.numComponents, bytesOf(result.labels, pixels.size() * 8));
    });
  }
  // The image as two blocks along dimension 1, rows 0-4 and 5-8, labelled
  // by their values.
  const ConstImageView lower(pixels.data(), {70, 5});
  // Starts at element 350, the first pixel of row 5; its 280 pixels end exactly at the buffer's
  // 630.
  const ConstImageView upper(pixels.data() + 70 * 5, {70, 4});
  using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  expectSameOrBadAlloc<Pairs>([&] { return labelEquivalencesAcrossFace(lower, upper, 1, full); });
  expectSameOrBadAlloc<Pairs>(
      [&] { return labelEquivalencesAcrossFace(lower, upper, lower, upper, 1, full); });
}

TEST(LabellingFaults, ReconstructionByErosionOfStridedImagesLeavesCleanlyOnEveryFailedAllocation) {
  // Strided seed, mask and output take contiguous copies.
  std::vector<std::uint8_t> mask = speckles();
  // 9 lies above the mask's largest value, 2, so the seed is nowhere below the mask, as
  // reconstruction by erosion requires.
  std::vector<std::uint8_t> seed(mask.size(), 9);
  for (std::size_t i = 0; i < seed.size(); i += 29) seed[i] = mask[i];
  // Takes every second pixel of each row of 70: position (x, y) reads element 2x + 70y, at most 68
  // + 560 = 628. Of the seeds copied above, only those at even indices are seen: 0, 58, 116 and so
  // on.
  const ConstImageView stridedSeed(seed.data(), ElementType::uint8, {35, 9}, {2, 70});
  const ConstImageView stridedMask(mask.data(), ElementType::uint8, {35, 9}, {2, 70});
  const std::vector<std::uint8_t> crossCells = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  const Footprint cross = Footprint::fromMask(ConstImageView(crossCells.data(), {3, 3}));
  expectSameOrBadAlloc<std::vector<std::uint8_t>>([&] {
    std::vector<std::uint8_t> output(seed.size(), 0);
    reconstruction(stridedSeed, stridedMask, ImageView(output.data(), ElementType::uint8, {35, 9}, {2, 70}),
                   cross, ReconstructionMethod::erosion);
    return output;
  });
  expectSameOrBadAlloc<std::vector<std::uint8_t>>([&] {
    const Image result = reconstruction(stridedSeed, stridedMask, cross, ReconstructionMethod::erosion);
    return bytesOf(result, 35 * 9);
  });
}

}  // namespace
}  // namespace zvneighborhood::ops
