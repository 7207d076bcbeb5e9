// A neighborhood and an image size, decoded from the fuzzer's bytes: the
// walker, the processor (stepped, placed, copied and assigned) and the
// linear-traversal processor (stepped, and traversing by pixel and by run)
// must all list the in-bounds neighbors that a plain reading of the
// definitions gives. Small images are traversed whole; large ones (up to
// 2^60 pixels) in short windows from pixels anywhere in them.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "BruteForceNeighbors.h"
#include "FuzzInput.h"
#include "TraversalObservations.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

constexpr std::size_t kMaxDims = 4;
constexpr unsigned kMaxSmallSize = 6;
constexpr std::size_t kMaxLargeSize = std::size_t{1} << 15;
constexpr unsigned kMaxNeighbors = 12;
constexpr unsigned kPlacements = 4;
constexpr std::size_t kWindow = 8;

// Mostly near the centre, sometimes far away or at the extremes.
std::int64_t anyOffset(FuzzInput& in) {
  const unsigned choice = in.below(16);
  if (choice < 13) return static_cast<std::int64_t>(in.below(7)) - 3;
  if (choice < 15) return in.integer<std::int8_t>();
  return in.integer<std::int64_t>();
}

using Window = std::pair<std::size_t, std::size_t>;  // first pixel, end pixel

struct Case {
  Neighborhood nhood;
  std::vector<std::size_t> imageSize;
  bool large;
  std::vector<std::size_t> placements;  // pixels to place on directly, below the pixel count
  std::vector<Window> windows;          // stretches to traverse, together or apart
};

std::size_t anySize(FuzzInput& in, bool large) {
  if (!large || in.below(4) == 0) return in.below(kMaxSmallSize + 1);
  return 1 + in.integer<std::uint16_t>() % kMaxLargeSize;
}

Case decode(FuzzInput& in) {
  Case c;
  const unsigned shape = in.byte();
  const std::size_t numImageDims = shape % (kMaxDims + 1);
  c.large = shape / (kMaxDims + 1) % 4 == 3;
  std::size_t numPixels = 1;
  for (std::size_t k = 0; k < numImageDims; ++k) {
    c.imageSize.push_back(anySize(in, c.large));
    numPixels *= c.imageSize.back();
  }
  const std::size_t numDims = in.below(kMaxDims + 1);
  c.nhood = Neighborhood(numDims);
  const unsigned numNeighbors = in.below(kMaxNeighbors + 1);
  for (unsigned i = 0; i < numNeighbors; ++i) {
    Neighborhood::Offsets neighbor(numDims);
    for (std::int64_t& offset : neighbor) offset = anyOffset(in);
    c.nhood.addNeighbor(neighbor);
  }
  for (unsigned i = 0; i < kPlacements && numPixels > 0; ++i) {
    const std::size_t pixel =
        c.large ? in.integer<std::uint64_t>() : std::size_t{in.integer<std::uint16_t>()};
    c.placements.push_back(pixel % numPixels);
  }
  if (!c.large) {
    c.windows.push_back({0, numPixels});
  } else {
    for (std::size_t pixel : c.placements) {
      c.windows.push_back({pixel, numPixels - pixel < kWindow ? numPixels : pixel + kWindow});
    }
  }
  return c;
}

// Whether the walker reports exactly the model's neighbors of its pixel, and
// then nothing more.
bool reportsTheModel(NeighborhoodWalker& walker, const ModelPixel& expected) {
  const ModelPixel found = walkRemaining(walker, expected.subscripts.size());
  std::size_t index = 0;
  return !walker.getNextInboundsNeighbor(&index, nullptr) && found.indices == expected.indices &&
         found.numbers == expected.numbers && found.subscripts == expected.subscripts;
}

bool listsTheModel(const NeighborhoodProcessor& processor, const ModelPixel& expected) {
  return coordsOf(processor) == expected.subscripts && listOf(processor) == expected.indices;
}

// An image without pixels still has a pixel 0 to stand on, with no neighbor.
std::vector<std::size_t> indicesAtFirstPixel(const BruteForceNeighbors& model) {
  return model.numPixels() == 0 ? std::vector<std::size_t>() : model.at(0).indices;
}

void checkProcessor(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t numPixels = model.numPixels();
  NeighborhoodProcessor processor(c.nhood, c.imageSize.data(), c.imageSize.size());
  FUZZ_CHECK(processor.getPixelOffset() == 0);
  FUZZ_CHECK(listOf(processor) == indicesAtFirstPixel(model));
  for (const auto& [first, end] : c.windows) {
    if (first == end) continue;
    processor.setPixel(first);
    FUZZ_CHECK(listsTheModel(processor, model.at(first)));
    for (std::size_t pixel = first + 1; pixel < end; ++pixel) {
      processor.nextPixel();
      FUZZ_CHECK(processor.getPixelOffset() == pixel);
      FUZZ_CHECK(listsTheModel(processor, model.at(pixel)));
    }
  }

  for (std::size_t pixel : c.placements) {
    processor.setPixel(pixel);
    // A copy and an assigned processor go on from there on their own.
    NeighborhoodProcessor copy(processor);
    Neighborhood other = c.nhood;
    other.reflect();
    NeighborhoodProcessor assigned(other, c.imageSize.data(), c.imageSize.size());
    assigned = processor;
    assigned = static_cast<const NeighborhoodProcessor&>(assigned);
    for (NeighborhoodProcessor* follower : {&copy, &assigned}) {
      FUZZ_CHECK(listsTheModel(*follower, model.at(pixel)));
      if (pixel + 1 < numPixels) {
        follower->nextPixel();
        FUZZ_CHECK(listsTheModel(*follower, model.at(pixel + 1)));
      }
    }
    FUZZ_CHECK(processor.getPixelOffset() == pixel);
    FUZZ_CHECK(listsTheModel(processor, model.at(pixel)));
  }
}

void checkWalker(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t numPixels = model.numPixels();
  NeighborhoodWalker walker(c.nhood, c.imageSize.data(), c.imageSize.size());
  for (const auto& [first, end] : c.windows) {
    if (first == 0) {
      walker.initForwardPixelScan();
    } else {
      walker.setLocation(first);
    }
    for (std::size_t pixel = first; pixel < end; ++pixel) {
      FUZZ_CHECK(reportsTheModel(walker, model.at(pixel)));
      walker.incrementLocation();
    }
  }
  for (std::size_t pixel : c.placements) {
    walker.setLocation(pixel);
    NeighborhoodWalker copy(walker);
    FUZZ_CHECK(reportsTheModel(walker, model.at(pixel)));
    copy.setLocation(numPixels - 1 - pixel);
    FUZZ_CHECK(reportsTheModel(copy, model.at(numPixels - 1 - pixel)));
  }
}

void checkLinearTraversal(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t* size = c.imageSize.data();
  const std::size_t numImageDims = c.imageSize.size();

  LinearTraversalNeighborhoodProcessor traversal(c.nhood, size, numImageDims);
  for (const Window& window : c.windows) {
    const std::size_t first = window.first;
    const std::size_t end = window.second;
    std::size_t expectedPixel = first;
    traversal.forEachPixel(first, end,
                           [&](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
                             FUZZ_CHECK(pixel == expectedPixel);
                             FUZZ_CHECK(std::vector<std::size_t>(neighbors, neighbors + count) ==
                                        model.at(pixel).indices);
                             ++expectedPixel;
                           });
    FUZZ_CHECK(expectedPixel == end);

    std::size_t runStart = first;
    traversal.forEachRun(
        first, end,
        [&](std::size_t runFirst, std::size_t length, const std::int64_t* offsets,
            std::size_t count) {
          FUZZ_CHECK(runFirst == runStart && length > 0 && runFirst + length <= end);
          for (std::size_t pixel = runFirst; pixel < runFirst + length; ++pixel) {
            FUZZ_CHECK(runListAt(pixel, offsets, count) == model.at(pixel).indices);
          }
          runStart = runFirst + length;
        });
    FUZZ_CHECK(runStart == end);
  }

  // Plain steps move the pixel but keep the list of the pixel it started on.
  LinearTraversalNeighborhoodProcessor stepped(c.nhood, size, numImageDims);
  const std::vector<std::size_t> firstList = listOf(stepped);
  FUZZ_CHECK(firstList == indicesAtFirstPixel(model));
  const std::size_t steps = c.large ? kWindow : model.numPixels();
  for (std::size_t pixel = 1; pixel < steps && pixel < model.numPixels(); ++pixel) {
    stepped.nextPixel();
    FUZZ_CHECK(stepped.getPixelOffset() == pixel);
    FUZZ_CHECK(listOf(stepped) == firstList);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const Case c = decode(in);
  const BruteForceNeighbors model(c.nhood.getNeighbors(), c.nhood.getNumDims(), c.imageSize);
  checkProcessor(c, model);
  checkWalker(c, model);
  checkLinearTraversal(c, model);
  return 0;
}
