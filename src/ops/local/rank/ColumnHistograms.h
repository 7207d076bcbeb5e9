#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_COLUMNHISTOGRAMS_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_COLUMNHISTOGRAMS_H

// The rank of 8-bit windows at a cost that grows with neither the
// footprint's width nor its height (Perreault and Hebert's constant-time
// median), for footprints whose every row holds the same run of
// dimension-0 shifts. Each column (one dimension-0 coordinate, the border's
// mode-mapped ones included) keeps a histogram of its values over the
// footprint's rows; from one output row to the next, only the source rows
// that leave or enter the footprint update the columns. Along the row, the
// window's histogram adds the column entering and subtracts the one
// leaving: in full at a coarse level of 16 bins of 16 keys, and at the fine
// level only for the coarse bin that holds the answer, brought up to date
// from where it was last used (or summed afresh when that lies a window
// away).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvneighborhood::ops {

class ColumnHistograms {
 public:
  using Count = std::uint16_t;
  static constexpr std::size_t kMaxCount = 65535;
  // The columns' memory for a row of numColumns, for the caller's limit.
  static constexpr std::size_t bytesPerColumn() { return (kFine + kCoarse) * sizeof(Count) + 1; }

  // numColumns = rowLength + width - 1 for windows of width columns;
  // numSources: the most sources held at once (the footprint's rows).
  ColumnHistograms(std::size_t numColumns, std::size_t width, std::size_t numSources)
      : numColumns_(numColumns),
        width_(width),
        fine_(numColumns * kFine, 0),
        coarse_(numColumns * kCoarse, 0),
        heldKeys_(numSources * numColumns),
        heldIds_(numSources),
        heldUsed_(numSources, 0),
        matched_(numSources) {}

  // Makes the columns hold the sources ids[0 .. n), with multiplicity: a
  // source whose id was held before stays, the others come in through
  // fill(i, keys), which writes the numColumns keys of source i.
  template <class Fill>
  void holdSources(const std::ptrdiff_t* ids, std::size_t n, Fill&& fill) {
    // Each held source still listed keeps one listing.
    std::fill(matched_.begin(), matched_.end(), 0);
    for (std::size_t s = 0; s < heldIds_.size(); ++s) {
      if (!heldUsed_[s]) continue;
      std::size_t i = 0;
      while (i < n && (matched_[i] || ids[i] != heldIds_[s])) ++i;
      if (i < n) {
        matched_[i] = 1;
      } else {
        changeColumns(keysOf(s), -1);
        heldUsed_[s] = 0;
      }
    }
    std::size_t free = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (matched_[i]) continue;
      while (heldUsed_[free]) ++free;
      fill(i, keysOf(free));
      changeColumns(keysOf(free), +1);
      heldIds_[free] = ids[i];
      heldUsed_[free] = 1;
    }
  }

  // keyOut[x], for 0 <= x < numColumns - width + 1: the rank-th smallest
  // key of columns x to x + width - 1.
  void rankAlongRow(std::size_t rank, std::uint8_t* keyOut) {
    Count window[kCoarse] = {};
    Count windowFine[kFine] = {};
    // Where each coarse bin's fine counts were last right: far enough
    // back at first that every bin is summed afresh.
    std::ptrdiff_t fineAt[kCoarse];
    const auto width = static_cast<std::ptrdiff_t>(width_);
    std::fill(fineAt, fineAt + kCoarse, -width);
    for (std::size_t c = 0; c < width_; ++c) addCoarse(window, c, +1);
    const auto length = static_cast<std::ptrdiff_t>(numColumns_ - width_ + 1);
    for (std::ptrdiff_t x = 0;; ++x) {
      std::size_t below = 0;
      std::size_t bin = 0;
      while (below + window[bin] <= rank) below += window[bin++];
      Count* fine = windowFine + bin * kBinWidth;
      if (x - fineAt[bin] >= width) {
        std::fill(fine, fine + kBinWidth, Count(0));
        for (std::ptrdiff_t c = x; c < x + width; ++c) addFine(fine, c, bin, +1);
      } else {
        for (std::ptrdiff_t step = fineAt[bin] + 1; step <= x; ++step) {
          addFine(fine, step + width - 1, bin, +1);
          addFine(fine, step - 1, bin, -1);
        }
      }
      fineAt[bin] = x;
      std::size_t key = 0;
      while (below + fine[key] <= rank) below += fine[key++];
      keyOut[x] = static_cast<std::uint8_t>(bin * kBinWidth + key);
      if (x + 1 == length) break;
      addCoarse(window, static_cast<std::size_t>(x + width), +1);
      addCoarse(window, static_cast<std::size_t>(x), -1);
    }
  }

 private:
  static constexpr std::size_t kFine = 256;
  static constexpr std::size_t kCoarse = 16;
  static constexpr std::size_t kBinWidth = kFine / kCoarse;

  std::uint8_t* keysOf(std::size_t slot) { return heldKeys_.data() + slot * numColumns_; }

  void changeColumns(const std::uint8_t* keys, int sign) {
    const auto delta = static_cast<Count>(sign);
    for (std::size_t c = 0; c < numColumns_; ++c) {
      fine_[c * kFine + keys[c]] = static_cast<Count>(fine_[c * kFine + keys[c]] + delta);
      Count& coarse = coarse_[c * kCoarse + keys[c] / kBinWidth];
      coarse = static_cast<Count>(coarse + delta);
    }
  }

  // Loops over whole bins the compiler turns into vector additions.
  void addCoarse(Count* window, std::size_t column, int sign) const {
    const Count* counts = coarse_.data() + column * kCoarse;
    if (sign > 0)
      for (std::size_t b = 0; b < kCoarse; ++b) window[b] = static_cast<Count>(window[b] + counts[b]);
    else
      for (std::size_t b = 0; b < kCoarse; ++b) window[b] = static_cast<Count>(window[b] - counts[b]);
  }
  void addFine(Count* fine, std::ptrdiff_t column, std::size_t bin, int sign) const {
    const Count* counts = fine_.data() + static_cast<std::size_t>(column) * kFine + bin * kBinWidth;
    if (sign > 0)
      for (std::size_t k = 0; k < kBinWidth; ++k) fine[k] = static_cast<Count>(fine[k] + counts[k]);
    else
      for (std::size_t k = 0; k < kBinWidth; ++k) fine[k] = static_cast<Count>(fine[k] - counts[k]);
  }

  std::size_t numColumns_;
  std::size_t width_;
  std::vector<Count> fine_;    // per column, kFine counts
  std::vector<Count> coarse_;  // per column, kCoarse counts
  // The held sources' keys, one slot each, and which source a slot holds.
  std::vector<std::uint8_t> heldKeys_;
  std::vector<std::ptrdiff_t> heldIds_;
  std::vector<unsigned char> heldUsed_;
  std::vector<unsigned char> matched_;
};

}  // namespace zvneighborhood::ops

#endif
