/*
 * Computes one binary erosion or dilation as a minimum or maximum filter, and repeats it cheaply
 * in place. apply does a full pass, with border and mask, from one buffer to another. When the
 * footprint holds its centre, a changed pixel never changes back, so the repeats follow the
 * changed pixels outwards instead of filtering the whole image. They do not read the border value,
 * which a full pass must have applied before. differingPixels supplies a starting list for them,
 * and sameTruth tells whether two states are equal.
 */
#include "src/ops/local/binary/BinaryPass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "src/ops/engine/OffsetReach.h"
#include "src/ops/local/ExtremeFilter.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/local/binary/BinarySweeps.h"
#include "zvneighborhood/ops/BoundaryMode.h"

namespace zvneighborhood::ops {
namespace {

// Dilation sets a pixel when a true input pixel plus an offset lands on it, so it reads backwards:
// with offset 1, pixel 4 is set by pixel 3 and reads at -1.
Footprint readingFootprint(const Footprint& footprint, bool dilation) {
  const Footprint flat(footprint.neighborhood());
  return dilation ? flat.reflected() : flat;
}

bool containsCentre(const Footprint& footprint) {
  for (const Neighborhood::Offsets& offsets : footprint.offsets())
    if (std::all_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o == 0; }))
      return true;
  return false;
}

}  // namespace

BinaryPass::BinaryPass(const Footprint& footprint, bool dilation, bool borderValue,
                       const Image* mask, unsigned threads, const Cancellation& cancellation)
    : reading_(readingFootprint(footprint, dilation)),
      dilation_(dilation),
      borderValue_(borderValue),
      mask_(mask),
      threads_(threads),
      cancellation_(cancellation),
      holdsCentre_(containsCentre(footprint)) {}

void BinaryPass::apply(const ConstImageView& in, const ImageView& out) const {
  auto* const target = static_cast<std::uint8_t*>(out.data());
  const std::size_t count = out.numPixels();
  if (reading_.numNeighbors() == 0) {
    // No neighbor to contradict it: erosion holds everywhere, dilation nowhere.
    std::fill(target, target + count, static_cast<std::uint8_t>(!dilation_));
  } else {
    FilterOptions options;
    options.mode = BoundaryMode::constant;
    options.cval = borderValue_ ? 1.0 : 0.0;
    options.threads = threads_;
    options.cancellation = cancellation_;
    // Over unsigned values the minimum is zero exactly when one of them is,
    // and the maximum nonzero exactly when one of them is.
    extremeFilter(in, ImageView(out.data(), in.type(), in.sizes()), reading_,
                  dilation_ ? Extreme::maximum : Extreme::minimum, options);
    // A uint8 input leaves its own values, such as 7, in out; they become 1 here, so that out
    // holds 0 or 1 as it does for a bool input.
    if (in.type() != ElementType::boolean)
      for (std::size_t i = 0; i < count; ++i) target[i] = target[i] != 0;
  }
  // With a mask, pixels outside it take back their input's truth, which is why in must still be
  // intact after the filter has written out.
  if (mask_ == nullptr) return;
  const auto* const source = static_cast<const std::uint8_t*>(in.data());
  const bool* const inside = mask_->data<bool>();
  for (std::size_t i = 0; i < count; ++i)
    if (!inside[i]) target[i] = source[i] != 0;
}

void BinaryPass::repeatFromChanges(Image& image, std::vector<RowPixel> changed, long passes) const {
  const std::vector<std::size_t>& sizes = image.sizes();
  const std::size_t numDims = sizes.size();
  const std::size_t rowLength = sizes[0];
  const std::size_t numRows = image.view().numPixels() / rowLength;
  // Offsets that never lead inside the image feed nothing; leaving them out
  // keeps the steps below in range.
  const std::vector<Neighborhood::Offsets> offsets = offsetsReachingInside(reading_.offsets(), sizes);
  const std::size_t numNeighbors = offsets.size();
  // Pixel (row, x) feeds the pixels (row, x) - e over the reading offsets e:
  // as a row number and a dimension-0 shift, and as a linear step.
  std::vector<std::ptrdiff_t> feedRow(numNeighbors, 0), feedX(numNeighbors, 0);
  std::vector<std::int64_t> reachBefore(numDims, 0), reachAfter(numDims, 0);
  for (std::size_t j = 0; j < numNeighbors; ++j) {
    std::ptrdiff_t rowStride = 1;
    // With sizes 10, 5, 4 and offset (1, -2, 1), feedX is -1 and feedRow 2 - 5 = -3: the pixel (4,
    // 2, 2) in row 12 feeds (3, 4, 1) in row 9.
    feedX[j] = -static_cast<std::ptrdiff_t>(offsets[j][0]);
    for (std::size_t k = 0; k < numDims; ++k) {
      const std::int64_t e = offsets[j][k];
      if (k > 0) {
        feedRow[j] -= static_cast<std::ptrdiff_t>(e) * rowStride;
        rowStride *= static_cast<std::ptrdiff_t>(sizes[k]);
      }
      // Feeding subtracts e, so a positive offset needs room before the pixel and a negative one
      // after it. Offsets from -1 to 2 in a row of 10 give xBegin 2 and xEnd 9: pixels 2 to 8 need
      // no checks along it.
      reachBefore[k] = std::max(reachBefore[k], e);
      reachAfter[k] = std::max(reachAfter[k], -e);
    }
  }
  // Per row, whether every neighbor's row lies inside the image, so that
  // only the rows near the border need their coordinates.
  std::vector<std::uint8_t> rowInterior(numRows, 1);
  std::vector<std::int64_t> coords(numDims, 0);
  for (std::size_t row = 0; row < numRows; ++row) {
    for (std::size_t k = 1; k < numDims; ++k)
      if (coords[k] < reachBefore[k] ||
          coords[k] + reachAfter[k] >= static_cast<std::int64_t>(sizes[k]))
        rowInterior[row] = 0;
    // Steps the coordinates like an odometer, dimension 1 fastest, in the order the rows are
    // numbered.
    for (std::size_t k = 1; k < numDims; ++k) {
      if (++coords[k] < static_cast<std::int64_t>(sizes[k])) break;
      coords[k] = 0;
    }
  }
  const auto xBegin = static_cast<std::size_t>(reachBefore[0]);
  const std::size_t xEnd = rowLength > static_cast<std::size_t>(reachAfter[0])
                               ? rowLength - static_cast<std::size_t>(reachAfter[0])
                               : 0;
  bool* const pixels = image.data<bool>();
  const bool* const inside = mask_ == nullptr ? nullptr : mask_->data<bool>();
  const bool from = !dilation_;  // the value a repeat changes
  std::vector<RowPixel> next;
  StopCheck stop(cancellation_);
  // A pixel changes at most once, so the loop also ends when passes is negative.
  for (long pass = 0; (passes < 0 || pass < passes) && !changed.empty(); ++pass) {
    next.clear();
    for (const RowPixel p : changed) {
      stop.checkpoint(numNeighbors);
      const bool interior = rowInterior[p.row] && p.x >= xBegin && p.x < xEnd;
      if (!interior) {
        coords[0] = static_cast<std::int64_t>(p.x);
        std::size_t rest = p.row;
        for (std::size_t k = 1; k < numDims; ++k) {
          coords[k] = static_cast<std::int64_t>(rest % sizes[k]);
          rest /= sizes[k];
        }
      }
      for (std::size_t j = 0; j < numNeighbors; ++j) {
        // Near the border each coordinate is tested, because a linear step past an edge could land
        // on a pixel of another row.
        if (!interior) {
          bool within = true;
          for (std::size_t k = 0; k < numDims && within; ++k) {
            const std::int64_t c = coords[k] - offsets[j][k];
            within = c >= 0 && c < static_cast<std::int64_t>(sizes[k]);
          }
          if (!within) continue;
        }
        const RowPixel fed{
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.row) + feedRow[j]),
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.x) + feedX[j])};
        const std::size_t at = fed.row * rowLength + fed.x;
        if (pixels[at] != from || (inside != nullptr && !inside[at])) continue;
        // Changing the pixel at once keeps it from entering next twice. It does not spread within
        // this pass, since the feeding pixels come from changed: from 1 0 0 0 with a centred
        // footprint of three, one pass sets the second pixel, and the third waits for the next.
        pixels[at] = !from;
        next.push_back(fed);
      }
    }
    std::swap(changed, next);
  }
}

void BinaryPass::repeatUntilUnchanged(Image& image) const {
  repeatFromChanges(image, sweepForwardAndBack(image, reading_, !dilation_, mask_, cancellation_), -1);
}

// Reads both views as gapless bool arrays in storage order, without looking at their strides; the
// row length must not be zero.
std::vector<RowPixel> differingPixels(const ConstImageView& a, const ConstImageView& b) {
  std::vector<RowPixel> found;
  const bool* const first = static_cast<const bool*>(a.data());
  const bool* const second = static_cast<const bool*>(b.data());
  const std::size_t rowLength = a.sizes()[0];
  const std::size_t numRows = a.numPixels() / rowLength;
  for (std::size_t row = 0; row < numRows; ++row)
    for (std::size_t x = 0; x < rowLength; ++x)
      if (first[row * rowLength + x] != second[row * rowLength + x]) found.push_back({row, x});
  return found;
}

// A byte comparison, so both images must have the same sizes and store true as the same byte.
bool sameTruth(const Image& a, const Image& b) {
  return std::memcmp(a.data<bool>(), b.data<bool>(), a.view().numPixels()) == 0;
}

}  // namespace zvneighborhood::ops
