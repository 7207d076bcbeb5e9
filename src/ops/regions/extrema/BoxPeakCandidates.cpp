// The peak candidates of a box window through the maxima of blocks, without
// the window's maximum filter: a block lies inside the window of each of its
// pixels, so a pixel below its block's maximum is below its window's, and
// only the few pixels equal to their block's maximum read their window, and
// that mostly as the maxima of the blocks it meets.

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/local/RowKernels.h"
#include "src/ops/regions/extrema/PeakGrid.h"
#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {
namespace {

constexpr std::size_t kMaxDims = 32;

template <class T>
bool isNan(T value) {
  if constexpr (std::is_floating_point_v<T>)
    return value != value;
  else
    return false;
}

// Calls visit(index, at) for every point of the box [low, end) over
// dimensions first to numDims - 1, index the sum of at[d] * strides[d], in
// column-major order; stops, returning true, at the first visit that does.
template <class Visit>
bool forEachPoint(std::size_t first, std::size_t numDims, const std::size_t* low,
                  const std::size_t* end, const std::size_t* strides, std::size_t* at,
                  Visit&& visit) {
  std::size_t index = 0;
  for (std::size_t d = first; d < numDims; ++d) {
    if (low[d] >= end[d]) return false;
    at[d] = low[d];
    index += low[d] * strides[d];
  }
  while (true) {
    if (visit(index, static_cast<const std::size_t*>(at))) return true;
    std::size_t d = first;
    for (; d < numDims; ++d) {
      if (++at[d] < end[d]) {
        index += strides[d];
        break;
      }
      index -= (at[d] - 1 - low[d]) * strides[d];
      at[d] = low[d];
    }
    if (d == numDims) return false;
  }
}

template <class T>
class BoxPeaks {
 public:
  // lowest: whether measure also takes each row of blocks' lowest value,
  // for extremePixels.
  BoxPeaks(const T* pixels, const PeakGrid& grid, const std::vector<std::size_t>& boxSizes,
           const PeakWindow& window, bool lowest)
      : pixels_(pixels), grid_(grid), window_(window), n_(grid.numDims()), lowest_(lowest) {
    std::size_t pixelStride = 1, blockStride = 1;
    for (std::size_t d = 0; d < n_; ++d) {
      const std::size_t size = grid.sizes()[d];
      // A reach past the image leaves it from every pixel, as one just past does.
      below_[d] = std::min(boxSizes[d] / 2, size);
      above_[d] = std::min(boxSizes[d] - 1 - boxSizes[d] / 2, size);
      width_[d] = std::max<std::size_t>(std::min(std::min(below_[d], above_[d]) + 1, size), 1);
      count_[d] = size == 0 ? 0 : (size + width_[d] - 1) / width_[d];
      pixelStride_[d] = pixelStride;
      blockStride_[d] = blockStride;
      pixelStride *= size;
      blockStride *= count_[d];
      if (d > 0) numBlockRows_ *= count_[d];
    }
    maxima_.reset(new T[blockStride]);
    if (lowest_) rowLowest_.reset(new T[numBlockRows_]);
  }

  std::size_t numBlockRows() const { return numBlockRows_; }

  // The maxima of the blocks of rows firstRow to endRow of blocks; sets nan
  // where a pixel is NaN (the rows' maximum ranks NaN above every number,
  // so a block's maximum is NaN where one of its pixels is).
  void measure(std::size_t firstRow, std::size_t endRow, bool& nan, StopCheck& stop) {
    const bool owner = stop.inOwnerThread();
    const std::size_t length = grid_.rowLength();
    // (arrays rather than vectors: bool's vector packs bits)
    const std::unique_ptr<T[]> high(new T[length]), low(new T[lowest_ ? length : 0]);
    std::vector<const T*> lines;
    std::vector<std::ptrdiff_t> shifts;
    std::size_t begin[kMaxDims], end[kMaxDims], at[kMaxDims];
    for (std::size_t row = firstRow; row < endRow; ++row) {
      blockRowRange(row, begin, end);
      lines.clear();
      forEachPoint(1, n_, begin, end, pixelStride_, at, [&](std::size_t start, const std::size_t*) {
        lines.push_back(pixels_ + start);
        return false;
      });
      stop.checkpoint(owner, lines.size() * length);
      shifts.assign(lines.size(), 0);
      extremeOfRows<T>(Extreme::maximum, lines.data(), shifts.data(), nullptr, lines.size(),
                       high.get(), 0, length);
      if (lowest_) {
        extremeOfRows<T>(Extreme::minimum, lines.data(), shifts.data(), nullptr, lines.size(),
                         low.get(), 0, length);
        T least = low[0];
        for (std::size_t x = 0; x < length; ++x) least = low[x] < least ? low[x] : least;
        rowLowest_[row] = least;
      }
      T* const maxima = maxima_.get() + row * count_[0];
      bool anyNan = false;
      for (std::size_t block = 0; block < count_[0]; ++block) {
        const std::size_t x0 = block * width_[0], x1 = std::min(x0 + width_[0], length);
        T most = high[x0];
        for (std::size_t x = x0; x < x1; ++x) {
          most = most < high[x] ? high[x] : most;
          anyNan = anyNan || isNan(high[x]);
        }
        maxima[block] = most;
      }
      nan = nan || anyNan;
    }
  }

  // The candidates in rows firstRow to endRow of blocks, block by block;
  // sets uneven where a pixel it saw is below its window's maximum (the
  // image is then not flat).
  void search(std::size_t firstRow, std::size_t endRow, std::vector<std::size_t>& found,
              bool& uneven, StopCheck& stop) const {
    const bool owner = stop.inOwnerThread();
    std::size_t begin[kMaxDims], end[kMaxDims], at[kMaxDims];
    for (std::size_t row = firstRow; row < endRow; ++row) {
      stop.checkpoint(owner, count_[0] * width_[0]);
      blockRowRange(row, begin, end);
      if (!inside(1, begin, end)) continue;
      for (std::size_t block = 0; block < count_[0]; ++block) {
        const T most = maxima_[row * count_[0] + block];
        if (!window_.admits(static_cast<double>(most))) continue;
        begin[0] = block * width_[0];
        end[0] = std::min(begin[0] + width_[0], grid_.rowLength());
        if (!inside(0, begin, end)) continue;
        forEachPoint(1, n_, begin, end, pixelStride_, at, [&](std::size_t start,
                                                             const std::size_t* coordinates) {
          const T* const line = pixels_ + start;
          bool any = false, all = true;
          for (std::size_t x = begin[0]; x < end[0]; ++x) {
            any |= line[x] == most;
            all &= line[x] == most;
          }
          uneven = uneven || !all;
          if (!any) return false;
          for (std::size_t x = begin[0]; x < end[0]; ++x) {
            if (!(line[x] == most)) continue;
            std::size_t c[kMaxDims];
            std::copy(coordinates + 1, coordinates + n_, c + 1);
            c[0] = x;
            if (isPeak(start + x, c, most))
              found.push_back(start + x);
            else
              uneven = true;
          }
          return false;
        });
      }
    }
  }

  // The linear indices of a pixel of the image's lowest value and of one of
  // its highest (after measure with lowest, without NaN).
  std::pair<std::size_t, std::size_t> extremePixels() const {
    std::size_t lowRow = 0, highBlock = 0;
    for (std::size_t row = 1; row < numBlockRows_; ++row)
      if (rowLowest_[row] < rowLowest_[lowRow]) lowRow = row;
    for (std::size_t block = 1; block < numBlockRows_ * count_[0]; ++block)
      if (maxima_[highBlock] < maxima_[block]) highBlock = block;
    return {pixelOf(lowRow, rowLowest_[lowRow]),
            pixelOf(highBlock / count_[0], maxima_[highBlock])};
  }

 private:
  // The first pixel of value in row of blocks, which holds one.
  std::size_t pixelOf(std::size_t row, T value) const {
    std::size_t begin[kMaxDims], end[kMaxDims], at[kMaxDims];
    blockRowRange(row, begin, end);
    std::size_t found = 0;
    forEachPoint(1, n_, begin, end, pixelStride_, at, [&](std::size_t start, const std::size_t*) {
      for (std::size_t x = 0; x < grid_.rowLength(); ++x)
        if (pixels_[start + x] == value) {
          found = start + x;
          return true;
        }
      return false;
    });
    return found;
  }

  // The pixel ranges, along dimensions 1 and up, of row of blocks.
  void blockRowRange(std::size_t row, std::size_t* begin, std::size_t* end) const {
    for (std::size_t d = 1; d < n_; ++d) {
      const std::size_t block = row % count_[d];
      row /= count_[d];
      begin[d] = block * width_[d];
      end[d] = std::min(begin[d] + width_[d], grid_.sizes()[d]);
    }
  }

  // Narrows [begin, end) along dimensions first and up (first alone when it
  // is 0) to the pixels off the borders; returns whether any remain.
  bool inside(std::size_t first, std::size_t* begin, std::size_t* end) const {
    bool any = true;
    for (std::size_t d = first; d < (first == 0 ? 1 : n_); ++d) {
      const std::size_t border = grid_.borderWidth(d), size = grid_.sizes()[d];
      begin[d] = std::max(begin[d], border);
      end[d] = std::min(end[d], size > border ? size - border : 0);
      any = any && begin[d] < end[d];
    }
    return any;
  }

  // Whether the pixel at coordinates, of value (its block's maximum),
  // equals its window's maximum, the window framed by 0.
  bool isPeak(std::size_t pixel, const std::size_t* coordinates, T value) const {
    bool leaves = false;
    for (std::size_t d = 0; d < n_; ++d)
      leaves = leaves || coordinates[d] < below_[d] ||
               coordinates[d] + above_[d] >= grid_.sizes()[d];
    if constexpr (!std::is_unsigned_v<T>)
      if (leaves && value < T(0)) return false;
    // A slope's block maximum has a higher face neighbour across the
    // block's edge: mostly settled here.
    for (std::size_t d = 0; d < n_; ++d) {
      if (above_[d] > 0 && coordinates[d] + 1 < grid_.sizes()[d] &&
          value < pixels_[pixel + pixelStride_[d]])
        return false;
      if (below_[d] > 0 && coordinates[d] > 0 && value < pixels_[pixel - pixelStride_[d]])
        return false;
    }
    std::size_t low[kMaxDims], high[kMaxDims], firstBlock[kMaxDims], endBlock[kMaxDims],
        at[kMaxDims];
    for (std::size_t d = 0; d < n_; ++d) {
      low[d] = coordinates[d] > below_[d] ? coordinates[d] - below_[d] : 0;
      high[d] = std::min(coordinates[d] + above_[d] + 1, grid_.sizes()[d]);
      firstBlock[d] = low[d] / width_[d];
      endBlock[d] = (high[d] - 1) / width_[d] + 1;
    }
    return !forEachPoint(0, n_, firstBlock, endBlock, blockStride_, at,
                         [&](std::size_t block, const std::size_t* blockAt) {
      if (!(value < maxima_[block])) return false;
      // The part of the block the window holds: all of it holds a higher pixel.
      std::size_t begin[kMaxDims], end[kMaxDims], point[kMaxDims];
      bool whole = true;
      for (std::size_t d = 0; d < n_; ++d) {
        const std::size_t first = blockAt[d] * width_[d];
        const std::size_t last = std::min(first + width_[d], grid_.sizes()[d]);
        begin[d] = std::max(first, low[d]);
        end[d] = std::min(last, high[d]);
        whole = whole && begin[d] == first && end[d] == last;
      }
      if (whole) return true;
      return forEachPoint(1, n_, begin, end, pixelStride_, point,
                          [&](std::size_t start, const std::size_t*) {
        bool higher = false;
        for (std::size_t x = begin[0]; x < end[0]; ++x) higher |= value < pixels_[start + x];
        return higher;
      });
    });
  }

  const T* pixels_;
  const PeakGrid& grid_;
  const PeakWindow& window_;
  std::size_t n_;
  std::size_t below_[kMaxDims] = {}, above_[kMaxDims] = {}, width_[kMaxDims] = {},
              count_[kMaxDims] = {}, pixelStride_[kMaxDims] = {}, blockStride_[kMaxDims] = {};
  std::size_t numBlockRows_ = 1;
  std::unique_ptr<T[]> maxima_;  // per block, column-major over the blocks
  bool lowest_;
  std::unique_ptr<T[]> rowLowest_;  // per row of blocks, with lowest_
};

}  // namespace

std::optional<std::vector<std::size_t>> boxPeakCandidates(const ConstImageView& image,
                                                          const std::vector<std::size_t>& boxSizes,
                                                          const PeakWindow& given,
                                                          const Cancellation& cancellation,
                                                          const PeakFloorRule& floorRule) {
  const char* const operation = "boxPeakCandidates";
  PeakWindow window = given;
  const PeakGrid grid(operation, image, window);
  if (grid.numDims() > kMaxDims)
    throw std::invalid_argument(std::string(operation) + ": at most 32 dimensions");
  if (boxSizes.size() != grid.numDims())
    throw std::invalid_argument(std::string(operation) + ": one box size per dimension is needed");
  if (std::find(boxSizes.begin(), boxSizes.end(), std::size_t{0}) != boxSizes.end())
    throw std::invalid_argument(std::string(operation) + ": the box is empty");
  if (image.numPixels() == 0) return std::nullopt;
  StopCheck stop(cancellation);
  std::optional<std::vector<std::size_t>> result;
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    const bool lowest = static_cast<bool>(floorRule);
    BoxPeaks<T> peaks(static_cast<const T*>(image.data()), grid, boxSizes, window, lowest);
    std::atomic<bool> nan{false}, uneven{false};
    const auto pixels = static_cast<double>(image.numPixels());
    runSlabs(peaks.numBlockRows(), grid.threads(), pixels, stop,
             [&](std::size_t firstRow, std::size_t endRow) {
               bool anyNan = false;
               peaks.measure(firstRow, endRow, anyNan, stop);
               if (anyNan) nan.store(true);
             });
    if (nan.load()) return;
    if (lowest) {
      const auto [low, high] = peaks.extremePixels();
      floorRule(low, high, window);
    }
    std::vector<std::size_t> found =
        grid.collect(peaks.numBlockRows(), pixels, stop,
                     [&](std::size_t firstRow, std::size_t endRow, std::vector<std::size_t>& out) {
                       bool seen = false;
                       peaks.search(firstRow, endRow, out, seen, stop);
                       if (seen) uneven.store(true);
                     });
    // Without a pixel seen below its window's maximum, the image may be flat.
    if (!uneven.load()) return;
    std::sort(found.begin(), found.end());
    result = std::move(found);
  });
  return result;
}

}  // namespace zvneighborhood::ops
