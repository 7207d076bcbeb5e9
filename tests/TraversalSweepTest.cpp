// An exhaustive sweep over small cases: every image of sizes 1 to 3 in 1 to 3
// dimensions, every neighborhood inside the 1 x 3 row and the 3 x 3 square, a
// seeded sample of those inside the 3 x 3 x 3 cube, on images of every
// dimension count (so neighborhoods and images of fewer dimensions are
// extended both ways), every pixel, and every way the walker, the processor
// and the linear traversal visit a pixel, against the brute-force model. Each
// form must meet every border configuration: per dimension, the pixel at the
// low edge, inside, at the high edge, or at both in a dimension of size 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TraversalSweepCases.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace {

using namespace traversal_sweep;

// The sample of the 2^27 neighborhoods inside the cube, besides the chosen ones.
constexpr std::size_t kCubeSample = 2000;

// The values index kFormNames and the leading dimension of the table of met configurations, so
// kNumForms stays last. A new form needs its name at the same position and its own calls of meet,
// or the coverage check in sweep fails.
enum Form : std::size_t {
  kWalkerLocated,
  kWalkerScanned,
  kProcessorStepped,
  kProcessorPlaced,
  kByPixel,
  kByRun,
  kStepByStep,
  kNumForms
};
const char* const kFormNames[kNumForms] = {
    "walker setLocation", "walker initForwardPixelScan/incrementLocation", "processor nextPixel",
    "processor setPixel", "forEachPixel", "forEachRun", "beginTraversal/advanceTraversal"};

// Compares the forms on one neighborhood and image at a time. run sets the current case and has
// expect write down the right lists; walk, process and traverse then visit the pixels and put
// every comparison through agree. The images are held by reference and must outlive the object.
class Sweep {
 public:
  explicit Sweep(const std::vector<ImageModel>& images) : images_(images) {}

  // Every form on one neighborhood and image; false after the first
  // disagreement, which it reports.
  bool run(const CubeNeighborhood& n, const Neighborhood& nhood, std::size_t imageNumber,
           std::vector<unsigned char>& met);

 private:
  void expect(const CubeNeighborhood& n, const ImageModel& image);
  bool agree(bool agrees, Form form, std::size_t pixel);
  void meet(Form form, std::size_t pixel);
  bool listMatches(std::size_t pixel, const std::size_t* list, std::size_t count) const;
  bool runMatches(std::size_t pixel, const std::int64_t* offsets, std::size_t count) const;
  bool coordsMatch(std::size_t pixel, const std::size_t* coords, std::size_t pending) const;
  bool walkerMatches(NeighborhoodWalker& walker, std::size_t pixel) const;
  void walk(const Neighborhood& nhood);
  void process(const Neighborhood& nhood);
  void traverse(const Neighborhood& nhood);

  const std::vector<ImageModel>& images_;
  const CubeNeighborhood* nhood_ = nullptr;
  const ImageModel* image_ = nullptr;
  std::size_t imageNumber_ = 0;
  std::size_t numDims_ = 0;
  std::vector<unsigned char>* met_ = nullptr;
  // Never reset, so an object that has reported a disagreement returns false from every later run.
  bool failed_ = false;
  // The expected list of pixel p: entries first_[p] to first_[p + 1].
  std::vector<std::size_t> first_;
  // Parallel to numbers_: the two hold the linear index and the neighbor number of the same entry.
  std::vector<std::size_t> indices_;
  std::vector<std::size_t> numbers_;
};

bool Sweep::run(const CubeNeighborhood& n, const Neighborhood& nhood, std::size_t imageNumber,
                std::vector<unsigned char>& met) {
  nhood_ = &n;
  image_ = &images_[imageNumber];
  imageNumber_ = imageNumber;
  met_ = &met;
  numDims_ = std::max(n.numDims, image_->size.size());
  expect(n, *image_);
  walk(nhood);
  process(nhood);
  traverse(nhood);
  return !failed_;
}

// Lays the lists of all pixels end to end. For cube offsets 12 and 14, which are -1 and 1 in
// dimension 0, on an image of 3 pixels, first_ becomes 0 1 3 4, indices_ 1 0 2 1 and numbers_ 1 0
// 1 0.
void Sweep::expect(const CubeNeighborhood& n, const ImageModel& image) {
  first_.assign(1, 0);
  indices_.clear();
  numbers_.clear();
  for (std::size_t pixel = 0; pixel < image.numPixels; ++pixel) {
    for (std::size_t number = 0; number < n.cubeOffsets.size(); ++number) {
      const std::size_t index = image.neighborIndex[pixel * kCubeOffsets + n.cubeOffsets[number]];
      if (index == kOutside) continue;
      indices_.push_back(index);
      // The position in this neighborhood, not the number in the cube; neighbors out of bounds
      // leave gaps in it.
      numbers_.push_back(number);
    }
    first_.push_back(indices_.size());
  }
}

bool Sweep::agree(bool agrees, Form form, std::size_t pixel) {
  // Once failed_ is set even a right comparison returns false, which makes the remaining checks of
  // the run stop early without a second report.
  if (agrees || failed_) return agrees && !failed_;
  failed_ = true;
  ADD_FAILURE() << kFormNames[form] << " disagrees with the model at pixel " << pixel << " of the "
                << describe(image_->size) << ", " << describe(*nhood_);
  return false;
}

// The table is indexed by form, image and configuration, in that order. The low-edge pixel of
// image number 2, of size 3, seen by kByRun, sets entry (5 * 39 + 2) * 64 + 1 = 12609.
void Sweep::meet(Form form, std::size_t pixel) {
  (*met_)[(form * images_.size() + imageNumber_) * kMaxConfigurations +
          image_->configuration[pixel]] = 1;
}

bool Sweep::listMatches(std::size_t pixel, const std::size_t* list, std::size_t count) const {
  const std::size_t first = first_[pixel];
  // The counts are compared first, so that std::equal never reads expected entries of the next
  // pixel or past the end.
  return count == first_[pixel + 1] - first && std::equal(list, list + count, indices_.data() + first);
}

bool Sweep::runMatches(std::size_t pixel, const std::int64_t* offsets, std::size_t count) const {
  const std::size_t first = first_[pixel];
  if (count != first_[pixel + 1] - first) return false;
  for (std::size_t j = 0; j < count; ++j) {
    // The unsigned addition wraps, so pixel 5 with offset -1 gives 4.
    if (pixel + static_cast<std::size_t>(offsets[j]) != indices_[first + j]) return false;
  }
  return true;
}

// The subscripts of the first numDims_ dimensions, coords[0] lagging by pending.
bool Sweep::coordsMatch(std::size_t pixel, const std::size_t* coords,
                        std::size_t pending) const {
  const Sizes& expected = image_->subscripts[pixel];
  for (std::size_t k = 0; k < numDims_; ++k) {
    // A pixel at subscript 2 of its row thus matches a coords[0] of 0 with two steps pending.
    if (coords[k] + (k == 0 ? pending : 0) != expected[k]) return false;
  }
  return true;
}

bool Sweep::walkerMatches(NeighborhoodWalker& walker, std::size_t pixel) const {
  if (*walker.getPixelOffset() != pixel || !coordsMatch(pixel, walker.getCenterCoords(), 0)) {
    return false;
  }
  std::size_t entry = first_[pixel];
  std::size_t index = 0;
  std::size_t number = 0;
  while (walker.getNextInboundsNeighbor(&index, &number)) {
    // The end of the list is tested before the entry is read, so a surplus neighbor counts as a
    // mismatch and is never looked up outside the pixel's list.
    if (entry == first_[pixel + 1] || index != indices_[entry] || number != numbers_[entry]) {
      return false;
    }
    ++entry;
  }
  return entry == first_[pixel + 1];
}

void Sweep::walk(const Neighborhood& nhood) {
  const std::size_t numPixels = image_->numPixels;
  NeighborhoodWalker walker(nhood, image_->size.data(), image_->size.size());
  // Backwards, so that every move is one the scan never makes.
  for (std::size_t pixel = numPixels; pixel-- > 0;) {
    walker.setLocation(pixel);
    if (!agree(walkerMatches(walker, pixel), kWalkerLocated, pixel)) return;
    meet(kWalkerLocated, pixel);
  }
  // The backward pass leaves the walker at pixel 0 with its neighbors used up, so the scan has to
  // start them afresh.
  walker.initForwardPixelScan();
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    if (!agree(walkerMatches(walker, pixel), kWalkerScanned, pixel)) return;
    meet(kWalkerScanned, pixel);
    walker.incrementLocation();
  }
}

void Sweep::process(const Neighborhood& nhood) {
  const std::size_t numPixels = image_->numPixels;
  NeighborhoodProcessor processor(nhood, image_->size.data(), image_->size.size());
  auto matches = [this](const NeighborhoodProcessor& p, std::size_t pixel) {
    return p.getPixelOffset() == pixel && p.getNumDims() == numDims_ &&
           coordsMatch(pixel, p.getCenterCoords(), 0) &&
           listMatches(pixel, p.getInboundsNeighbors(), p.getNumInboundsNeighbors());
  };
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    // A new processor must already show pixel 0, so the first step comes only before pixel 1.
    if (pixel > 0) processor.nextPixel();
    if (!agree(matches(processor, pixel), kProcessorStepped, pixel)) return;
    meet(kProcessorStepped, pixel);
  }
  for (std::size_t pixel = numPixels; pixel-- > 0;) {
    processor.setPixel(pixel);
    if (!agree(matches(processor, pixel), kProcessorPlaced, pixel)) return;
    meet(kProcessorPlaced, pixel);
  }
}

void Sweep::traverse(const Neighborhood& nhood) {
  const std::size_t numPixels = image_->numPixels;
  const std::size_t rowLength = image_->size[0];
  LinearTraversalNeighborhoodProcessor byPixel(nhood, image_->size.data(), image_->size.size());
  // Copied before any of the three traverses, so each form starts from the state after
  // construction.
  LinearTraversalNeighborhoodProcessor byRun(byPixel);
  LinearTraversalNeighborhoodProcessor stepper(byPixel);
  std::size_t next = 0;
  byPixel.forEachPixel([&](std::size_t pixel, const std::size_t* list, std::size_t count) {
    // Returning leaves only this callback; forEachPixel goes on, and agree keeps the remaining
    // calls quiet.
    if (!agree(pixel == next && listMatches(pixel, list, count), kByPixel, pixel)) return;
    meet(kByPixel, pixel);
    ++next;
  });
  // Catches a traversal that ends early, which no callback would notice.
  if (!agree(next == numPixels, kByPixel, next)) return;

  next = 0;
  byRun.forEachRun([&](std::size_t first, std::size_t length, const std::int64_t* offsets,
                       std::size_t count) {
    // The order matters: subscripts[first] is read only once first is known to be a pixel. In a 3
    // x 3 image a run of 2 from pixel 2 is refused, since 2 + 2 exceeds the row length.
    const bool inOneRow = first == next && length >= 1 && first + length <= numPixels &&
                          image_->subscripts[first][0] + length <= rowLength;
    if (!agree(inOneRow, kByRun, first)) return;
    for (std::size_t pixel = first; pixel < first + length; ++pixel) {
      if (!agree(runMatches(pixel, offsets, count), kByRun, pixel)) return;
      meet(kByRun, pixel);
    }
    next += length;
  });
  if (!agree(next == numPixels, kByRun, next)) return;

  next = 0;
  for (bool more = stepper.beginTraversal(); more; more = stepper.advanceTraversal()) {
    const bool matches =
        stepper.getPixelOffset() == next &&
        coordsMatch(next, stepper.getCenterCoords(), stepper.getPendingDim0Steps()) &&
        listMatches(next, stepper.getInboundsNeighbors(), stepper.getNumInboundsNeighbors());
    if (!agree(matches, kStepByStep, next)) return;
    meet(kStepByStep, next);
    ++next;
  }
  agree(next == numPixels, kStepByStep, next);
}

// Every neighborhood on every image; then every form must have met exactly
// the border configurations that each image offers.
void sweep(const std::vector<CubeNeighborhood>& nhoods) {
  std::vector<ImageModel> images;
  for (const Sizes& size : allImageSizes()) images.push_back(modelOf(size));
  std::vector<unsigned char> met(kNumForms * images.size() * kMaxConfigurations, 0);
  Sweep sweep(images);
  for (const CubeNeighborhood& n : nhoods) {
    const Neighborhood nhood = toNeighborhood(n);
    for (std::size_t image = 0; image < images.size(); ++image) {
      // After a disagreement the table is incomplete, and the check below would only add failures.
      if (!sweep.run(n, nhood, image, met)) return;
    }
  }
  for (std::size_t form = 0; form < kNumForms; ++form) {
    for (std::size_t image = 0; image < images.size(); ++image) {
      const std::vector<bool> offered = configurationsOffered(images[image].size);
      for (std::size_t c = 0; c < kMaxConfigurations; ++c) {
        // Holds both ways. For the image of size 3, configurations 1, 2 and 3 must be met and 0
        // must not; numbers from 4 up do not exist in one dimension and must stay unmet too.
        EXPECT_EQ(met[(form * images.size() + image) * kMaxConfigurations + c] != 0,
                  c < offered.size() && offered[c])
            << kFormNames[form] << ", " << describe(images[image].size) << ", configuration "
            << c;
      }
    }
  }
}

TEST(TraversalSweep, EveryNeighborhoodInsideTheRow) { sweep(allSubsets(1)); }

TEST(TraversalSweep, EveryNeighborhoodInsideTheSquare) { sweep(allSubsets(2)); }

// The 38 chosen neighborhoods and the 2000 sampled ones on 39 images make 79482 runs.
TEST(TraversalSweep, ChosenAndSampledNeighborhoodsInsideTheCube) { sweep(cubeSubsets(kCubeSample)); }

}  // namespace
