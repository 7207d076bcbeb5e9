#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_REGIONALEXTREMA_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_EXTREMA_REGIONALEXTREMA_H

// Regional extrema in three passes:
//   1. whether each pixel has a neighbour beyond it (such a pixel spoils its
//      whole plateau), from the library's grey dilation or erosion;
//   2. row by row, the candidates scikit-image starts from: when both
//      neighbours along dimension 0 are in the footprint, the runs of equal
//      values beyond the pixels before and after them (the edge, when
//      allowed, counting as the least extreme value), else every pixel off
//      the excluded edge;
//   3. from each candidate not yet seen without a neighbour beyond it, a
//      flood over its plateau (equal neighbours, by the walker) that marks
//      the plateau an extremum when none of its pixels has one and the edge
//      rule holds, and stops as soon as one has.
// Without NaN the candidates change nothing (each extremum holds one), so
// the floods start instead from every pixel without a neighbour beyond it
// (floodSurvivors); with NaN, which equals nothing and is beyond nothing,
// they decide as scikit-image's do: a NaN candidate is an extremum of its
// own, and a NaN frame (the image's least extreme value when it holds a
// NaN) frames nothing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "src/ops/local/RowKernels.h"
#include "src/ops/regions/extrema/SurvivorMarks.h"
#include "src/ops/regions/walk/NeighborWalker.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/Morphology.h"

namespace zvneighborhood::ops {

template <class T, bool maxima>
class RegionalExtrema {
 public:
  RegionalExtrema(const T* image, unsigned char* flags, const std::vector<std::size_t>& sizes,
                  const std::vector<Neighborhood::Offsets>& offsets, ImageEdge edge,
                  const Cancellation& cancellation, StopCheck& stop)
      : image_(image), flags_(flags), sizes_(sizes), offsets_(offsets), walker_(offsets, sizes),
        edges_(unitOffsets(sizes.size()), sizes), edge_(edge), cancellation_(cancellation),
        stop_(stop) {
    for (std::size_t size : sizes) numPixels_ *= size;
  }

  void run() {
    if (numPixels_ == 0) return;
    if (!markPixelsBelowANeighbor()) return floodSurvivors();
    const T frame = leastExtreme();
    std::vector<unsigned char> marks(numPixels_, 0);
    markCandidates(marks, frame);
    std::vector<std::size_t> plateau;
    for (std::size_t p = 0; p < numPixels_; ++p) {
      if (marks[p] != kCandidate || flags_[p]) continue;
      stop_.checkpoint(1);
      const T value = image_[p];
      plateau.assign(1, p);
      marks[p] = kSeen;
      bool extremum = true;
      // The flood stops at the first sign of a plateau that is none: what
      // it has seen is marked spoiled, and a later flood of the same
      // plateau stops where it meets that.
      for (std::size_t i = 0; i < plateau.size() && extremum; ++i) {
        const std::size_t x = plateau[i];
        stop_.checkpoint(walker_.numOffsets());
        extremum = !flags_[x] && !spoiledByEdge(x, value, frame);
        extremum = extremum && !walker_.forEachUntil(x, [&](std::size_t q) {
          if (image_[q] != value || marks[q] == kSeen) return false;
          if (marks[q] == kSpoiled) return true;
          marks[q] = kSeen;
          plateau.push_back(q);
          return false;
        });
      }
      for (std::size_t x : plateau) {
        if (extremum)
          flags_[x] = 2;
        else
          marks[x] = kSpoiled;
      }
    }
    for (std::size_t p = 0; p < numPixels_; ++p) flags_[p] = flags_[p] == 2;
  }

 private:
  static bool isNan(T value) {
    if constexpr (std::is_floating_point_v<T>)
      return std::isnan(value);
    else
      return false;
  }
  static bool beyond(T a, T b) {
    if constexpr (maxima)
      return a > b;
    else
      return a < b;
  }

  static std::vector<Neighborhood::Offsets> unitOffsets(std::size_t numDims) {
    std::vector<Neighborhood::Offsets> units;
    for (std::size_t k = 0; k < numDims; ++k)
      for (std::int64_t step : {-1, 1}) {
        Neighborhood::Offsets offset(numDims, 0);
        offset[k] = step;
        units.push_back(offset);
      }
    return units;
  }

  static constexpr unsigned char kCandidate = 1;
  static constexpr unsigned char kSeen = 2;
  static constexpr unsigned char kSpoiled = 3;

  // Without NaN: a flood over the plateau of each pixel without a
  // neighbour beyond it (the flags' zeros, which a byte search finds fast)
  // not yet seen, the flags themselves its marks. The frame, needed only
  // where such a plateau meets an allowed edge, is found then.
  void floodSurvivors() {
    unsigned char* const flags = flags_;
    // An offset past a dimension's size, which the walker leaves out, leads
    // outside from every pixel.
    bool alwaysOutside = false;
    for (const Neighborhood::Offsets& offset : offsets_)
      for (std::size_t k = 0; k < offset.size(); ++k)
        alwaysOutside = alwaysOutside ||
                        static_cast<std::uint64_t>(offset[k] < 0 ? -offset[k] : offset[k]) >=
                            sizes_[k];
    // A vector pass pays where the survivors are many next to the pixels
    // (about one in 32 for 8 neighbours, one in 10 for 26).
    if (countZeroFlags(flags, numPixels_) * 256 >= numPixels_ * offsets_.size())
      markSurvivorsBesideSpoiled(image_, flags, sizes_, offsets_, kNone, stop_);
    std::vector<std::size_t> plateau;
    bool framed = false;
    T frame{};
    std::size_t p = 0;
    while (true) {
      const auto* const next =
          static_cast<const unsigned char*>(std::memchr(flags + p, 0, numPixels_ - p));
      const std::size_t end = next ? static_cast<std::size_t>(next - flags) : numPixels_;
      stop_.checkpoint(end - p + 1);
      if (!next) break;
      p = end;
      const T value = image_[p];
      plateau.assign(1, p);
      flags[p] = kQueued;
      bool extremum = true;
      for (std::size_t i = 0; i < plateau.size() && extremum; ++i) {
        const std::size_t x = plateau[i];
        stop_.checkpoint(walker_.numOffsets());
        if (edge_ == ImageEdge::excluded) {
          extremum = !edges_.reachesOutside(x);
        } else if (alwaysOutside || walker_.reachesOutside(x)) {
          if (!framed) frame = leastExtremeOfNumbers(), framed = true;
          extremum = value != frame;
        }
        extremum = extremum && !walker_.forEachUntil(x, [&](std::size_t q) {
          if (image_[q] != value || flags[q] == kQueued) return false;
          if (flags[q] != 0) return true;  // beyond a neighbour, or a plateau that is none
          flags[q] = kQueued;
          plateau.push_back(q);
          return false;
        });
      }
      for (std::size_t x : plateau) flags[x] = extremum ? kExtremum : kNone;
      ++p;
    }
    constexpr std::size_t kBlock = 64;
    std::size_t start = 0;
    for (; start + kBlock <= numPixels_; start += kBlock)
      for (std::size_t x = start; x < start + kBlock; ++x) flags[x] = flags[x] == kExtremum;
    for (std::size_t x = start; x < numPixels_; ++x) flags[x] = flags[x] == kExtremum;
  }

  // The flood's marks in the flags, beside 1 (a neighbour beyond).
  static constexpr unsigned char kExtremum = 2;
  static constexpr unsigned char kNone = 3;
  static constexpr unsigned char kQueued = 4;

  // leastExtreme() of an image without NaN, by the library's vector
  // extreme of rows: the image as rows of kRow pixels folded into one, then
  // that row and the rest.
  T leastExtremeOfNumbers() const {
    constexpr std::size_t kRow = 4096;
    const std::size_t rows = numPixels_ / kRow;
    T least = image_[0];
    if (rows > 0) {
      std::vector<const T*> lines(rows);
      for (std::size_t r = 0; r < rows; ++r) lines[r] = image_ + r * kRow;
      const std::vector<std::ptrdiff_t> shifts(rows, 0);
      // (an array rather than a vector: bool's vector packs bits)
      const std::unique_ptr<T[]> folded(new T[kRow]);
      extremeOfRows<T>(maxima ? Extreme::minimum : Extreme::maximum, lines.data(), shifts.data(),
                       nullptr, rows, folded.get(), 0, kRow);
      for (std::size_t x = 0; x < kRow; ++x)
        least = beyond(least, folded[x]) ? folded[x] : least;
    }
    for (std::size_t p = rows * kRow; p < numPixels_; ++p)
      least = beyond(least, image_[p]) ? image_[p] : least;
    return least;
  }

  // The value an allowed edge is framed with: the image's least extreme,
  // NaN when it holds one (numpy's minimum).
  T leastExtreme() const {
    T value = image_[0];
    for (std::size_t p = 1; p < numPixels_ && !isNan(value); ++p)
      if (beyond(value, image_[p]) || isNan(image_[p])) value = image_[p];
    return value;
  }

  bool alongDimension0(std::int64_t step) const {
    for (const Neighborhood::Offsets& offset : offsets_) {
      bool unit = offset[0] == step;
      for (std::size_t k = 1; k < offset.size(); ++k) unit = unit && offset[k] == 0;
      if (unit) return true;
    }
    return false;
  }

  // marks[p] = kCandidate for the pixels the floods start from.
  void markCandidates(std::vector<unsigned char>& marks, T frame) {
    const std::size_t rowLength = sizes_[0];
    const bool excluded = edge_ == ImageEdge::excluded;
    const bool runs = alongDimension0(-1) && alongDimension0(1);
    for (std::size_t first = 0; first < numPixels_; first += rowLength) {
      stop_.checkpoint(rowLength);
      // A row on the edge along another dimension holds no candidates.
      if (excluded && rowLength > 2 && edges_.reachesOutside(first + 1)) continue;
      // The row as scikit-image sees it: framed when the edge is allowed,
      // its ends (edge pixels) only compared with when excluded.
      const std::size_t begin = excluded ? 1 : 0;
      const std::size_t end = excluded ? (rowLength > 0 ? rowLength - 1 : 0) : rowLength;
      const T* const row = image_ + first;
      const auto at = [&](std::size_t x) {  // x - 1 of the framed row
        return x == 0 || x == rowLength + 1 ? frame : row[x - 1];
      };
      if (!runs) {
        for (std::size_t x = begin; x < end; ++x) marks[first + x] = kCandidate;
        continue;
      }
      for (std::size_t i = begin + 1; i < end + 1;) {
        if (!beyond(at(i), at(i - 1))) {
          ++i;
          continue;
        }
        std::size_t ahead = i + 1;
        while (ahead < end + 1 && at(ahead) == at(i)) ++ahead;
        if (beyond(at(i), at(ahead)))
          for (std::size_t x = i; x < ahead; ++x) marks[first + x - 1] = kCandidate;
        i = ahead;
      }
    }
  }

  bool spoiledByEdge(std::size_t x, T value, T frame) {
    if (edge_ == ImageEdge::excluded) return edges_.reachesOutside(x);
    return value == frame && walker_.reachesOutside(x);
  }

  // flags_[p] = 1 where a neighbour inside the image is beyond pixel p: the
  // library's grey dilation (erosion for minima) over the neighbours and
  // the pixel, framed by a value beyond none, is beyond the pixel. A NaN,
  // which the filter's maximum may return where a comparison would not,
  // takes the comparisons neighbour by neighbour instead.
  // Returns whether the image holds NaN.
  bool markPixelsBelowANeighbor() {
    bool anyNan = false;
    for (std::size_t p = 0; p < numPixels_ && !anyNan; ++p) anyNan = isNan(image_[p]);
    // 64-bit integers' extremes do not pass through the filter's double cval.
    if (anyNan || (sizeof(T) == 8 && std::is_integral_v<T>)) {
      compareWithEachNeighbor();
      return anyNan;
    }
    Neighborhood neighbors(sizes_.size());
    neighbors.addNeighbor(Neighborhood::Offsets(sizes_.size(), 0));
    for (const Neighborhood::Offsets& offset : offsets_) neighbors.addNeighbor(offset);
    FilterOptions options;
    options.mode = BoundaryMode::constant;
    options.cval = frameBeyondNone();
    options.cancellation = cancellation_;
    const ConstImageView view(image_, ElementTypeOf<T>::value, sizes_);
    const Footprint reach = Footprint(neighbors).reflected();
    // A byte image's extreme goes into the flags themselves, each then
    // replaced by its comparison: no further image.
    std::optional<Image> owned;
    const T* values = reinterpret_cast<const T*>(flags_);
    if constexpr (sizeof(T) == 1) {
      const ImageView into(flags_, ElementTypeOf<T>::value, sizes_);
      maxima ? greyDilation(view, into, reach, options) : greyErosion(view, into, reach, options);
    } else {
      owned = maxima ? greyDilation(view, reach, options) : greyErosion(view, reach, options);
      values = owned->data<T>();
    }
    // Whole blocks of a fixed length, which the compiler vectorizes, then
    // the rest.
    constexpr std::size_t kBlock = 256;
    unsigned char block[kBlock];
    std::size_t start = 0;
    for (; start + kBlock <= numPixels_; start += kBlock) {
      for (std::size_t x = 0; x < kBlock; ++x)
        block[x] = static_cast<unsigned char>(beyond(values[start + x], image_[start + x]));
      std::copy(block, block + kBlock, flags_ + start);
    }
    for (; start < numPixels_; ++start)
      flags_[start] = static_cast<unsigned char>(beyond(values[start], image_[start]));
    return false;
  }

  // The lowest value (for maxima) or the highest, infinite for floats.
  static double frameBeyondNone() {
    if constexpr (std::is_floating_point_v<T>)
      return maxima ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
    else
      return static_cast<double>(maxima ? std::numeric_limits<T>::lowest()
                                        : std::numeric_limits<T>::max());
  }

  void compareWithEachNeighbor() {
    Neighborhood neighbors(sizes_.size());
    for (const Neighborhood::Offsets& offset : offsets_) neighbors.addNeighbor(offset);
    LinearTraversalNeighborhoodProcessor processor(neighbors, sizes_.data(), sizes_.size());
    processor.forEachRun([this](std::size_t first, std::size_t length,
                                const std::int64_t* offsets, std::size_t count) {
      stop_.checkpoint(length * (count + 1));
      unsigned char* const flags = flags_ + first;
      const T* const pixels = image_ + first;
      for (std::size_t x = 0; x < length; ++x) {
        unsigned char spoiled = 0;
        for (std::size_t j = 0; j < count; ++j)
          spoiled |= static_cast<unsigned char>(
              beyond(pixels[static_cast<std::ptrdiff_t>(x) + offsets[j]], pixels[x]));
        flags[x] = spoiled;
      }
    });
  }

  const T* image_;
  unsigned char* flags_;
  std::vector<std::size_t> sizes_;
  std::vector<Neighborhood::Offsets> offsets_;
  std::size_t numPixels_ = 1;
  NeighborWalker walker_;
  NeighborWalker edges_;  // one step along each dimension: which pixels lie on the edge
  ImageEdge edge_;
  Cancellation cancellation_;
  StopCheck& stop_;
};

}  // namespace zvneighborhood::ops

#endif
