// A neighborhood and an image size, decoded from the fuzzer's bytes: the
// walker, the processor (stepped, placed, copied and assigned) and the
// linear-traversal processor (stepped, and traversing by pixel and by run)
// must all list, at every pixel, the in-bounds neighbors that a plain reading
// of the definitions gives.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BruteForceNeighbors.h"
#include "FuzzInput.h"
#include "TraversalObservations.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

constexpr std::size_t kMaxDims = 4;
constexpr unsigned kMaxSize = 6;
constexpr unsigned kMaxNeighbors = 12;
constexpr unsigned kPlacements = 4;

// Mostly near the centre, sometimes far away or at the extremes.
std::int64_t anyOffset(FuzzInput& in) {
  const unsigned choice = in.below(16);
  if (choice < 13) return static_cast<std::int64_t>(in.below(7)) - 3;
  if (choice < 15) return in.integer<std::int8_t>();
  return in.integer<std::int64_t>();
}

struct Case {
  Neighborhood nhood;
  std::vector<std::size_t> imageSize;
  std::vector<std::size_t> placements;  // pixels to place on directly
};

Case decode(FuzzInput& in) {
  Case c;
  const std::size_t numImageDims = in.below(kMaxDims + 1);
  for (std::size_t k = 0; k < numImageDims; ++k) c.imageSize.push_back(in.below(kMaxSize + 1));
  const std::size_t numDims = in.below(kMaxDims + 1);
  c.nhood = Neighborhood(numDims);
  const unsigned numNeighbors = in.below(kMaxNeighbors + 1);
  for (unsigned i = 0; i < numNeighbors; ++i) {
    Neighborhood::Offsets neighbor(numDims);
    for (std::int64_t& offset : neighbor) offset = anyOffset(in);
    c.nhood.addNeighbor(neighbor);
  }
  for (unsigned i = 0; i < kPlacements; ++i) c.placements.push_back(in.integer<std::uint16_t>());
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

// An image without pixels still has a pixel 0 to stand on, with no neighbor.
std::vector<std::size_t> indicesAtFirstPixel(const BruteForceNeighbors& model) {
  return model.numPixels() == 0 ? std::vector<std::size_t>() : model.at(0).indices;
}

void checkProcessor(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t numPixels = model.numPixels();
  NeighborhoodProcessor processor(c.nhood, c.imageSize.data(), c.imageSize.size());
  FUZZ_CHECK(processor.getPixelOffset() == 0);
  FUZZ_CHECK(listOf(processor) == indicesAtFirstPixel(model));
  for (std::size_t pixel = 1; pixel < numPixels; ++pixel) {
    processor.nextPixel();
    const ModelPixel expected = model.at(pixel);
    FUZZ_CHECK(processor.getPixelOffset() == pixel);
    FUZZ_CHECK(coordsOf(processor) == expected.subscripts);
    FUZZ_CHECK(listOf(processor) == expected.indices);
  }
  if (numPixels == 0) return;

  for (std::size_t placement : c.placements) {
    const std::size_t pixel = placement % numPixels;
    processor.setPixel(pixel);
    FUZZ_CHECK(listOf(processor) == model.at(pixel).indices);

    // A copy and an assigned processor go on from there on their own.
    NeighborhoodProcessor copy(processor);
    Neighborhood other = c.nhood;
    other.reflect();
    NeighborhoodProcessor assigned(other, c.imageSize.data(), c.imageSize.size());
    assigned = processor;
    assigned = static_cast<const NeighborhoodProcessor&>(assigned);
    for (NeighborhoodProcessor* follower : {&copy, &assigned}) {
      FUZZ_CHECK(listOf(*follower) == model.at(pixel).indices);
      if (pixel + 1 < numPixels) {
        follower->nextPixel();
        FUZZ_CHECK(listOf(*follower) == model.at(pixel + 1).indices);
      }
    }
    FUZZ_CHECK(processor.getPixelOffset() == pixel);
    FUZZ_CHECK(listOf(processor) == model.at(pixel).indices);
  }
}

void checkWalker(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t numPixels = model.numPixels();
  const std::size_t numImageDims = c.imageSize.size();
  NeighborhoodWalker walker(c.nhood, c.imageSize.data(), numImageDims);
  walker.initForwardPixelScan();
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    FUZZ_CHECK(reportsTheModel(walker, model.at(pixel)));
    walker.incrementLocation();
  }
  if (numPixels == 0) return;
  for (std::size_t placement : c.placements) {
    const std::size_t pixel = placement % numPixels;
    walker.setLocation(pixel);
    NeighborhoodWalker copy(walker);
    FUZZ_CHECK(reportsTheModel(walker, model.at(pixel)));
    copy.setLocation(numPixels - 1 - pixel);
    FUZZ_CHECK(reportsTheModel(copy, model.at(numPixels - 1 - pixel)));
  }
}

void checkLinearTraversal(const Case& c, const BruteForceNeighbors& model) {
  const std::size_t numPixels = model.numPixels();
  const std::size_t* size = c.imageSize.data();
  const std::size_t numImageDims = c.imageSize.size();

  LinearTraversalNeighborhoodProcessor byPixel(c.nhood, size, numImageDims);
  std::size_t expectedPixel = 0;
  byPixel.forEachPixel([&](std::size_t pixel, const std::size_t* neighbors, std::size_t count) {
    FUZZ_CHECK(pixel == expectedPixel);
    FUZZ_CHECK(std::vector<std::size_t>(neighbors, neighbors + count) == model.at(pixel).indices);
    ++expectedPixel;
  });
  FUZZ_CHECK(expectedPixel == numPixels);

  LinearTraversalNeighborhoodProcessor byRun(c.nhood, size, numImageDims);
  std::size_t runStart = 0;
  byRun.forEachRun(
      [&](std::size_t first, std::size_t length, const std::int64_t* offsets, std::size_t count) {
        FUZZ_CHECK(first == runStart && length > 0 && first + length <= numPixels);
        for (std::size_t pixel = first; pixel < first + length; ++pixel) {
          std::vector<std::size_t> indices;
          for (std::size_t j = 0; j < count; ++j) {
            indices.push_back(pixel + static_cast<std::size_t>(offsets[j]));
          }
          FUZZ_CHECK(indices == model.at(pixel).indices);
        }
        runStart = first + length;
      });
  FUZZ_CHECK(runStart == numPixels);

  // Plain steps move the pixel but keep the list of the pixel it started on.
  LinearTraversalNeighborhoodProcessor stepped(c.nhood, size, numImageDims);
  const std::vector<std::size_t> first = listOf(stepped);
  FUZZ_CHECK(first == indicesAtFirstPixel(model));
  for (std::size_t pixel = 1; pixel < numPixels; ++pixel) {
    stepped.nextPixel();
    FUZZ_CHECK(stepped.getPixelOffset() == pixel);
    FUZZ_CHECK(listOf(stepped) == first);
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
