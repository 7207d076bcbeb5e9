// The peak candidates of every label in one pass: a pixel's window maximum
// taken as a per-label maximum filter over the label's bounding box would
// take it, with the pixels of other labels at the type's lowest value and
// the box framed by 0.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/extrema/PeakGrid.h"
#include "src/ops/regions/extrema/PeakObjects.h"
#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {
namespace {

template <class T>
bool isNan(T value) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(value);
  else
    return false;
}

template <class T>
class LabelPeaks {
 public:
  LabelPeaks(const T* pixels, const PeakGrid& grid, const PeakObjects& objects,
             const PeakWindow& window)
      : pixels_(pixels), grid_(grid), objects_(objects), numbers_(objects.numbers()),
        hasLower_(new std::atomic<unsigned char>[objects.count() + 1]()),
        everyPixel_(window.everyPixel), window_(window) {
    for (std::size_t k = 0; k < grid.numOffsets(); ++k) {
      bool zero = true;
      for (std::size_t d = 0; d < grid.numDims(); ++d) zero = zero && grid.offset(k, d) == 0;
      centred_ = centred_ || zero;
    }
  }

  // The candidates of rows firstRow to endRow, flat objects' pixels
  // included; flatten() then sorts those out.
  void scan(std::size_t firstRow, std::size_t endRow, std::vector<std::size_t>& found,
            StopCheck& stop) {
    const bool owner = stop.inOwnerThread();
    std::vector<std::int64_t> coordinates(grid_.numDims());
    for (std::size_t row = firstRow; row < endRow; ++row) {
      stop.checkpoint(owner, grid_.rowLength());
      bool rowSafe = false;
      if (!grid_.placeRow(row, coordinates.data(), rowSafe)) continue;
      const std::size_t start = row * grid_.rowLength();
      for (std::size_t x = grid_.firstInside(); x < grid_.endInside(); ++x) {
        const std::size_t pixel = start + x;
        const std::uint32_t object = numbers_[pixel];
        if (!objects_.isObject(object)) continue;
        coordinates[0] = static_cast<std::int64_t>(x);
        const auto at = static_cast<std::int64_t>(x);
        const bool safe = rowSafe && at >= grid_.firstSafe() && at < grid_.endSafe();
        if (everyPixel_ || objects_.singlePixel(object) ||
            isCandidate(pixel, coordinates.data(), safe)) {
          if (window_.admits(static_cast<double>(pixels_[pixel]))) found.push_back(pixel);
        } else if (!hasLower_[object].load(std::memory_order_relaxed))
          hasLower_[object].store(1, std::memory_order_relaxed);
      }
    }
  }

  // Drops from candidates the pixels of flat objects that a cross covers.
  void flatten(std::vector<std::size_t>& candidates) const {
    if (everyPixel_) return;
    std::vector<std::int64_t> coordinates(grid_.numDims());
    std::size_t kept = 0;
    for (const std::size_t pixel : candidates) {
      const std::uint32_t object = numbers_[pixel];
      if (!hasLower_[object].load(std::memory_order_relaxed)) {
        std::size_t rest = pixel;
        for (std::size_t d = 0; d < grid_.numDims(); ++d) {
          coordinates[d] = static_cast<std::int64_t>(rest % grid_.sizes()[d]);
          rest /= grid_.sizes()[d];
        }
        if (covered(object, coordinates.data())) continue;
      }
      candidates[kept++] = pixel;
    }
    candidates.resize(kept);
  }

 private:
  bool isCandidate(std::size_t pixel, const std::int64_t* coordinates, bool safe) const {
    const T value = pixels_[pixel];
    if (isNan(value)) return false;
    if (!centred_) return equalsWindowMaximum(pixel, coordinates);
    const std::uint32_t object = numbers_[pixel];
    if (safe) {
      // Block by block without a branch per offset: which neighbours are
      // higher is a coin toss to the branch predictor, and the first block
      // (the nearest offsets) mostly settles it.
      const std::ptrdiff_t* const deltas = grid_.deltas();
      for (std::size_t k = 0; k < grid_.numOffsets();) {
        const std::size_t end = std::min(grid_.numOffsets(), k + kBlock);
        unsigned higher = 0;
        for (; k < end; ++k) {
          const std::size_t other = pixel + static_cast<std::size_t>(deltas[k]);
          // NaN ranks above every number.
          higher |= static_cast<unsigned>(numbers_[other] == object) &
                    static_cast<unsigned>(!(pixels_[other] <= value));
        }
        if (higher) return false;
      }
    } else {
      for (std::size_t k = 0; k < grid_.numOffsets(); ++k) {
        if (!grid_.leadsInside(k, coordinates, coordinates[0])) continue;
        const std::size_t other = pixel + static_cast<std::size_t>(grid_.delta(k));
        if (numbers_[other] == object && !(pixels_[other] <= value)) return false;
      }
    }
    // No pixel of the object above it, and the window holds it: the frame's
    // 0 and the lowest value decide only below 0.
    return !(value < T(0)) || equalsWindowMaximum(pixel, coordinates);
  }

  bool equalsWindowMaximum(std::size_t pixel, const std::int64_t* coordinates) const {
    const std::uint32_t object = numbers_[pixel];
    const std::size_t n = grid_.numDims();
    std::int64_t reached[kMaxDims];
    bool anyOwn = false, framed = false, foreign = false;
    T most{};
    for (std::size_t k = 0; k < grid_.numOffsets(); ++k) {
      for (std::size_t d = 0; d < n; ++d) reached[d] = coordinates[d] + grid_.offset(k, d);
      if (!objects_.inBox(object, reached)) {
        framed = true;
        continue;
      }
      const std::size_t other = pixel + static_cast<std::size_t>(grid_.delta(k));
      if (numbers_[other] != object) {
        foreign = true;
        continue;
      }
      const T v = pixels_[other];
      if (isNan(v)) return false;
      if (!anyOwn || v > most) most = v;
      anyOwn = true;
    }
    const T lowest = std::numeric_limits<T>::lowest();
    if (framed && (!anyOwn || most < T(0))) most = T(0), anyOwn = true;
    if (foreign && (!anyOwn || most < lowest)) most = lowest, anyOwn = true;
    return pixels_[pixel] == most;
  }

  // Whether some cross of the object's pixels, all inside its box, holds
  // the pixel at coordinates.
  bool covered(std::uint32_t object, std::int64_t* coordinates) const {
    return onCross(coordinates, [&](std::int64_t* centre) {
      return !onCross(centre, [&](std::int64_t* arm) {
        return !(objects_.inBox(object, arm) && numbers_[linear(arm)] == object);
      });
    });
  }

  // Whether test holds at some point of the cross around coordinates (the
  // point and its 2 * numDims nearest neighbours), coordinates moved there
  // for each test and back after it.
  template <class Test>
  bool onCross(std::int64_t* coordinates, Test&& test) const {
    for (std::size_t point = 0; point <= 2 * grid_.numDims(); ++point) {
      const std::size_t axis = (point - 1) / 2;
      const std::int64_t step = point == 0 ? 0 : (point % 2 ? -1 : 1);
      if (point != 0) coordinates[axis] += step;
      const bool holds = test(coordinates);
      if (point != 0) coordinates[axis] -= step;
      if (holds) return true;
    }
    return false;
  }

  std::size_t linear(const std::int64_t* coordinates) const {
    std::size_t index = 0;
    for (std::size_t d = grid_.numDims(); d-- > 0;)
      index = index * grid_.sizes()[d] + static_cast<std::size_t>(coordinates[d]);
    return index;
  }

  static constexpr std::size_t kMaxDims = 32;
  static constexpr std::size_t kBlock = 8;

  const T* pixels_;
  const PeakGrid& grid_;
  const PeakObjects& objects_;
  const std::uint32_t* numbers_;
  // Per object, whether one of its pixels is below its window's maximum
  // (the object is not flat); written by any worker, only ever to 1.
  std::unique_ptr<std::atomic<unsigned char>[]> hasLower_;
  bool centred_ = false;
  bool everyPixel_ = false;
  const PeakWindow& window_;
};

}  // namespace

LabelPeakCandidates labelPeakCandidates(const ConstImageView& image, const ConstImageView& labels,
                                        const PeakWindow& window,
                                        const Cancellation& cancellation) {
  const ElementType labelType = labels.type();
  const PeakGrid grid("labelPeakCandidates", image, "labels", labels, &labelType, window);
  if (grid.numDims() > 32)
    throw std::invalid_argument("labelPeakCandidates: at most 32 dimensions");
  if (grid.numOffsets() == 0)
    throw std::invalid_argument("labelPeakCandidates: the window has no offsets");
  StopCheck stop(cancellation);
  const PeakObjects objects(labels, grid);
  LabelPeakCandidates result;
  result.labelled = objects.count() > 0;
  std::vector<std::size_t>& found = result.pixels;
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    LabelPeaks<T> peaks(static_cast<const T*>(image.data()), grid, objects, window);
    found = grid.collect(stop, 4.0, [&](std::size_t firstRow, std::size_t endRow,
                                        std::vector<std::size_t>& out) {
      peaks.scan(firstRow, endRow, out, stop);
    });
    peaks.flatten(found);
  });
  return result;
}

}  // namespace zvneighborhood::ops
