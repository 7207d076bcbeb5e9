/*
 * Spreads a change through a bool image in place by raster sweeps, for the repeats of a pass that
 * holds its centre. SweepTables turns the reading offsets into linear steps and reaches; Sweeper
 * walks the pixels and changes those that read a changed neighbor. sweepForwardAndBack runs a
 * forward sweep and then a backward one over the same image. The image must already have had a
 * full pass, since the sweeps do not read the border value.
 */
#include "src/ops/local/binary/BinarySweeps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "src/ops/engine/OffsetReach.h"
#include "src/ops/engine/StopCheck.h"

namespace zvneighborhood::ops {
namespace {

// The tables a sweep reads its neighbors with.
struct SweepTables {
  SweepTables(const std::vector<std::size_t>& sizes, const Footprint& reading)
      : numDims(sizes.size()),
        rowLength(sizes[0]),
        numRows(0),
        offsets(offsetsReachingInside(reading.offsets(), sizes)),
        delta(offsets.size(), 0),
        low(numDims, 0),
        high(numDims, 0) {
    std::size_t total = 1;
    for (std::size_t size : sizes) total *= size;
    numRows = total / rowLength;
    for (std::size_t j = 0; j < offsets.size(); ++j) {
      std::ptrdiff_t stride = 1;
      for (std::size_t k = 0; k < numDims; ++k) {
        const std::int64_t e = offsets[j][k];
        // With sizes 10 and 5, offset (-1, 2) gives the step -1 + 20 = 19.
        delta[j] += static_cast<std::ptrdiff_t>(e) * stride;
        stride *= static_cast<std::ptrdiff_t>(sizes[k]);
        // Both start at 0, so low is never positive and high never negative, as sweep's casts to
        // unsigned need.
        low[k] = std::min(low[k], e);
        high[k] = std::max(high[k], e);
      }
    }
  }

  // numDims and offsets are declared before the vectors whose sizes come from them, because
  // members are initialized in declaration order.
  std::size_t numDims;
  std::size_t rowLength;
  std::size_t numRows;
  // The neighbors a pixel inside the image can read (the others are never
  // read), each with its linear step.
  std::vector<Neighborhood::Offsets> offsets;
  std::vector<std::ptrdiff_t> delta;
  std::vector<std::int64_t> low, high;  // per dimension, the extreme offsets
};

class Sweeper {
 public:
  Sweeper(Image& image, const Footprint& reading, bool from, const Image* mask)
      : sizes_(image.sizes()),
        tables_(sizes_, reading),
        pixels_(image.data<bool>()),
        inside_(mask == nullptr ? nullptr : mask->data<bool>()),
        from_(from),
        coords_(tables_.numDims, 0) {}

  // Sweeps the rows in order (forward) or in reverse, keeping the changes
  // when asked.
  void sweep(bool forward, std::vector<RowPixel>* changes, StopCheck& stop) {
    const std::size_t rowLength = tables_.rowLength;
    const auto xBegin = static_cast<std::size_t>(-tables_.low[0]);
    const auto reachEnd = static_cast<std::size_t>(tables_.high[0]);
    const std::size_t xEnd = rowLength > reachEnd ? rowLength - reachEnd : 0;
    for (std::size_t step = 0; step < tables_.numRows; ++step) {
      stop.checkpoint(rowLength);
      const std::size_t row = forward ? step : tables_.numRows - 1 - step;
      const bool rowInterior = locateRow(row);
      for (std::size_t n = 0; n < rowLength; ++n) {
        const std::size_t x = forward ? n : rowLength - 1 - n;
        const std::size_t at = row * rowLength + x;
        if (pixels_[at] != from_ || (inside_ != nullptr && !inside_[at])) continue;
        const bool interior = rowInterior && x >= xBegin && x < xEnd;
        coords_[0] = static_cast<std::int64_t>(x);
        if (!readsChange(at, interior)) continue;
        // Changed in place, so later pixels of the same sweep see it: with a centred footprint of
        // three, dilating 1 0 0 0 fills the row forwards. From 0 0 0 1 the forward sweep sets just
        // the third pixel, and the backward one the rest.
        pixels_[at] = !from_;
        if (changes != nullptr) changes->push_back({row, x});
      }
    }
  }

 private:
  // Sets the row's coordinates; returns whether every neighbor's row lies
  // inside the image.
  bool locateRow(std::size_t row) {
    // Row 13 with sizes 10, 5, 4 decodes to 13 % 5 = 3 and 13 / 5 = 2.
    std::size_t rest = row;
    bool interior = true;
    for (std::size_t k = 1; k < tables_.numDims; ++k) {
      coords_[k] = static_cast<std::int64_t>(rest % sizes_[k]);
      rest /= sizes_[k];
      interior = interior && coords_[k] + tables_.low[k] >= 0 &&
                 coords_[k] + tables_.high[k] < static_cast<std::int64_t>(sizes_[k]);
    }
    return interior;
  }

  // Whether a pixel the one at linear index at reads holds !from.
  bool readsChange(std::size_t at, bool interior) const {
    for (std::size_t j = 0; j < tables_.delta.size(); ++j) {
      if (!interior) {
        bool within = true;
        for (std::size_t k = 0; k < tables_.numDims && within; ++k) {
          const std::int64_t c = coords_[k] + tables_.offsets[j][k];
          within = c >= 0 && c < static_cast<std::int64_t>(sizes_[k]);
        }
        // A neighbor outside the image is skipped: the border value had its effect in the full
        // pass before.
        if (!within) continue;
      }
      if (pixels_[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + tables_.delta[j])] !=
          from_)
        return true;
    }
    return false;
  }

  const std::vector<std::size_t>& sizes_;
  SweepTables tables_;
  bool* pixels_;
  const bool* inside_;
  bool from_;
  std::vector<std::int64_t> coords_;
};

}  // namespace

std::vector<RowPixel> sweepForwardAndBack(Image& image, const Footprint& reading, bool from,
                                          const Image* mask, const Cancellation& cancellation) {
  Sweeper sweeper(image, reading, from, mask);
  StopCheck stop(cancellation);
  // The forward changes need not be kept: the backward sweep visits the remaining pixels again and
  // sees them. A pixel it leaves unchanged can still have work to do only if it reads one changed
  // later in that sweep, so those changes are the ones returned.
  sweeper.sweep(true, nullptr, stop);
  std::vector<RowPixel> changes;
  sweeper.sweep(false, &changes, stop);
  return changes;
}

}  // namespace zvneighborhood::ops
