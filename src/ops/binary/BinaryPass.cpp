/*
 * Runs binary erosion or dilation as a minimum or maximum filter over a footprint, with a constant
 * border and an optional mask. apply computes one full pass; repeatFromChanges continues in place
 * from the pixels the previous pass changed, a list differingPixels can make from the images
 * before and after it. Both work from the same reading offsets, so the repeats follow the
 * neighbors that the full pass read.
 */
#include "src/ops/binary/BinaryPass.h"

#include <algorithm>
#include <utility>

#include "src/ops/ExtremeFilter.h"
#include "zvneighborhood/ops/BoundaryMode.h"

namespace zvneighborhood::ops {
namespace {

// Dilation reads through the reflected offsets, so that one filter call serves both operations.
Footprint readingFootprint(const Footprint& footprint, bool dilation) {
  const Footprint flat(footprint.neighborhood());
  return dilation ? flat.reflected() : flat;
}

// With the centre included, erosion can only clear pixels and dilation only set them, which is the
// one-way change repeatFromChanges makes.
bool containsCentre(const Footprint& footprint) {
  for (const Neighborhood::Offsets& offsets : footprint.offsets())
    if (std::all_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o == 0; }))
      return true;
  return false;
}

}  // namespace

BinaryPass::BinaryPass(const Footprint& footprint, bool dilation, bool borderValue,
                       const Image* mask, unsigned threads)
    : reading_(readingFootprint(footprint, dilation)),
      dilation_(dilation),
      borderValue_(borderValue),
      mask_(mask),
      threads_(threads),
      holdsCentre_(containsCentre(footprint)) {}

void BinaryPass::apply(const Image& in, Image& out) const {
  bool* const target = out.data<bool>();
  const std::size_t count = out.view().numPixels();
  if (reading_.numNeighbors() == 0) {
    // No neighbor to contradict it: erosion holds everywhere, dilation nowhere.
    std::fill(target, target + count, !dilation_);
  } else {
    FilterOptions options;
    options.mode = BoundaryMode::constant;
    options.cval = borderValue_ ? 1.0 : 0.0;
    options.threads = threads_;
    extremeFilter(in.view(), out.view(), reading_,
                  dilation_ ? Extreme::maximum : Extreme::minimum, options);
  }
  if (mask_ == nullptr) return;
  const bool* const source = in.data<bool>();
  const bool* const inside = mask_->data<bool>();
  // Pixels outside the mask get their input value back. It is read after the filter has written,
  // so in and out need separate memory.
  for (std::size_t i = 0; i < count; ++i)
    if (!inside[i]) target[i] = source[i];
}

// changed is the frontier: each pass flips the pixels that read one of its members. Pixels flipped
// in a pass wait in next, so a pass advances one step although it writes in place. A flipped pixel
// no longer equals from, so it is queued at most once, and with negative passes the loop ends when
// nothing changes.
void BinaryPass::repeatFromChanges(Image& image, std::vector<std::size_t> changed,
                                   long passes) const {
  const std::vector<std::size_t>& sizes = image.sizes();
  const std::size_t numDims = sizes.size();
  const std::size_t numNeighbors = reading_.numNeighbors();
  // Pixel p feeds the pixels p - e over the reading offsets e.
  std::vector<std::ptrdiff_t> feedDelta(numNeighbors, 0);
  std::vector<std::int64_t> reachBefore(numDims, 0), reachAfter(numDims, 0);
  for (std::size_t j = 0; j < numNeighbors; ++j) {
    std::ptrdiff_t stride = 1;
    for (std::size_t k = 0; k < numDims; ++k) {
      const std::int64_t e = reading_.offsets()[j][k];
      // Strides are column-major: in an image 10 pixels wide, offset (1, 1) gives -11.
      feedDelta[j] -= static_cast<std::ptrdiff_t>(e) * stride;
      stride *= static_cast<std::ptrdiff_t>(sizes[k]);
      // With e from -1 to 2 and size 10, coordinates 2 to 8 are interior and need no bounds test
      // per neighbor.
      reachBefore[k] = std::max(reachBefore[k], e);
      reachAfter[k] = std::max(reachAfter[k], -e);
    }
  }
  bool* const pixels = image.data<bool>();
  const bool* const inside = mask_ == nullptr ? nullptr : mask_->data<bool>();
  const bool from = !dilation_;  // the value a repeat changes
  std::vector<std::size_t> next;
  std::vector<std::int64_t> coords(numDims);
  for (long pass = 0; (passes < 0 || pass < passes) && !changed.empty(); ++pass) {
    next.clear();
    for (const std::size_t p : changed) {
      std::size_t rest = p;
      bool interior = true;
      for (std::size_t k = 0; k < numDims; ++k) {
        coords[k] = static_cast<std::int64_t>(rest % sizes[k]);
        rest /= sizes[k];
        interior = interior && coords[k] >= reachBefore[k] &&
                   coords[k] + reachAfter[k] < static_cast<std::int64_t>(sizes[k]);
      }
      for (std::size_t j = 0; j < numNeighbors; ++j) {
        if (!interior) {
          bool within = true;
          for (std::size_t k = 0; k < numDims && within; ++k) {
            // Tested per dimension, because a linear index that runs past a row's end would land
            // in the next row.
            const std::int64_t c = coords[k] - reading_.offsets()[j][k];
            within = c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
          }
          if (!within) continue;
        }
        const std::size_t x = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + feedDelta[j]);
        if (pixels[x] != from || (inside != nullptr && !inside[x])) continue;
        pixels[x] = !from;
        next.push_back(x);
      }
    }
    std::swap(changed, next);
  }
}

// Indices come out ascending. The count is b's, so a must hold at least as many pixels.
std::vector<std::size_t> differingPixels(const Image& a, const Image& b) {
  std::vector<std::size_t> indices;
  const bool* const first = a.data<bool>();
  const bool* const second = b.data<bool>();
  const std::size_t count = a.view().numPixels();
  for (std::size_t i = 0; i < count; ++i)
    if (first[i] != second[i]) indices.push_back(i);
  return indices;
}

}  // namespace zvneighborhood::ops
