#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_PIXELLABELLER_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_PIXELLABELLER_H

// Labelling pixel by pixel, for images whose runs are short (noise, or
// footprints whose consecutive pixels are not neighbors), where a run costs
// more than the pixel it holds. Each worker visits its slab's pixels in
// linear order and gives each foreground pixel the label of its first
// matching neighbor among the trailing half of the footprint, uniting the
// labels of the others, or a new label (slab-local, from 1; 0 is the
// background). The slabs' forests are then laid end to end, each behind a
// background entry of its own, the pixels just past each slab face joined
// with the pixels before it, and the roots numbered in linear order. A
// label's root is its component's first pixel, so the numbering is the run
// labeller's. Memory: a provisional label (Index) per pixel and a forest
// entry per provisional label.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/labelling/FaceJoins.h"
#include "src/ops/regions/labelling/RowGrid.h"
#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunForest.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"
#include "src/ops/regions/labelling/SlabCount.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// T the element type; regions: pixels of one value join (else nonzero
// pixels); Index holds a provisional label and a pixel's linear index.
template <class T, bool regions, class Index>
class PixelLabeller {
 public:
  PixelLabeller(const ConstImageView& input, const RunNeighborhood& neighborhood,
                const Background<T>& background, unsigned threads, StopCheck& stop)
      : input_(input), neighborhood_(neighborhood), background_(background),
        grid_(input.sizes()), stop_(stop) {
    const std::size_t workers = labellingWorkers(threads, input.numPixels(), grid_.numRows());
    const std::size_t numSlabs = labellingSlabCount(workers, grid_.numRows());
    slabs_.resize(numSlabs);
    for (std::size_t s = 0; s < numSlabs; ++s) {
      slabs_[s].firstRow = grid_.numRows() * s / numSlabs;
      slabs_[s].endRow = grid_.numRows() * (s + 1) / numSlabs;
    }
    threads_ = static_cast<unsigned>(workers);
    collectOffsets();
  }

  // Finds the components; returns their count.
  std::size_t label() {
    if (slabs_.empty()) return 0;
    // Not initialized here: each worker touches its own rows first.
    provisional_.reset(new Index[input_.numPixels()]);
    forEachSlab([this](Slab& slab) { labelSlab(slab); });
    joinForest();
    joinAcrossFaces();
    std::size_t components = 0;
    for (const Slab& slab : slabs_) {
      forest_[slab.base] = 0;
      components =
          numberComponents(forest_, slab.base + 1, slab.base + slab.numEntries, components);
    }
    return components;
  }

  // Writes each pixel's label, as type L, into labels (the input's sizes).
  template <class L>
  void write(const ImageView& labels) {
    forEachSlab([this, &labels](Slab& slab) { writeSlab<L>(slab, labels); });
  }

 private:
  // A trailing offset: along dimension 0, its row among the neighborhood's
  // trailing rows, and where it leads in the provisional labels and in the
  // input, both relative to the pixel.
  // Bit: the offset's own bit among the first 64; neighbors: the bits of
  // the offsets before it that are its neighbors.
  struct PixelOffset {
    std::int64_t along;
    const TrailingRow* row;
    std::ptrdiff_t provisionalDelta;
    std::ptrdiff_t inputDelta;
    std::uint64_t bit;
    std::uint64_t neighbors;
  };

  struct Slab {
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    std::size_t base = 0;        // the slab's background entry in the joined forest
    std::size_t numEntries = 0;  // its forest's entries, the background's among them
    // Slab-local labels, entry 0 the background; room for one per pixel
    // and one besides, which the labelling writes before it knows whether
    // it takes a new label.
    std::unique_ptr<Index[]> parent;
    // Per row, the offsets that stay inside the slab; taken beforehand,
    // with the subscripts: labelling allocates nothing per row.
    std::vector<PixelOffset> active;
    std::vector<std::size_t> coords;
  };

  void collectOffsets() {
    const std::size_t n = grid_.rowLength();
    const std::vector<std::ptrdiff_t>& strides = input_.strides();
    const auto add = [&](std::int64_t along, const TrailingRow* row) {
      std::ptrdiff_t inputDelta = static_cast<std::ptrdiff_t>(along) * strides[0];
      for (std::size_t k = 1; k < strides.size(); ++k)
        inputDelta += static_cast<std::ptrdiff_t>(row->rowOffsets[k - 1]) * strides[k];
      offsets_.push_back({along, row,
                          static_cast<std::ptrdiff_t>(along + row->rowDelta * static_cast<std::int64_t>(n)),
                          inputDelta, 0, 0});
    };
    // The previous pixel of a connected row, which the run neighborhood
    // leaves out.
    if (neighborhood_.runsAreConnected) {
      sameRow_.rowOffsets.assign(input_.numDims() - 1, 0);
      sameRow_.rowDelta = 0;
      add(-1, &sameRow_);
    }
    for (const TrailingRow& row : neighborhood_.rows)
      for (const OffsetInterval& interval : row.intervals)
        for (std::int64_t along = interval.first; along <= interval.last; ++along)
          add(along, &row);
    orderByNeighbors();
    for (const PixelOffset& offset : offsets_) {
      maxBack_ = std::max(maxBack_, -offset.along);
      maxAhead_ = std::max(maxAhead_, offset.along);
    }
  }

  // The offset as dimension 0 followed by dimensions 1 and up.
  static std::vector<std::int64_t> fullOffset(const PixelOffset& offset) {
    std::vector<std::int64_t> full{offset.along};
    full.insert(full.end(), offset.row->rowOffsets.begin(), offset.row->rowOffsets.end());
    return full;
  }

  // Two earlier pixels that are neighbors are joined already, when the
  // later of them was labelled: a neighbor of a matching offset needs no
  // union. Offsets with the most neighbors come first, so that on noise a
  // pixel usually takes its label without a union (in 2-D, the pixel above
  // first: all the others are its neighbors).
  void orderByNeighbors() {
    // Two pixels at trailing offsets are neighbors when their difference,
    // or its negation, is a trailing offset (the footprint is symmetric).
    std::vector<std::vector<std::int64_t>> trailing;
    for (const PixelOffset& offset : offsets_) trailing.push_back(fullOffset(offset));
    std::sort(trailing.begin(), trailing.end());
    const auto areNeighbors = [&](const PixelOffset& a, const PixelOffset& b) {
      std::vector<std::int64_t> difference = fullOffset(a);
      const std::vector<std::int64_t> other = fullOffset(b);
      for (std::size_t k = 0; k < difference.size(); ++k) difference[k] -= other[k];
      if (std::binary_search(trailing.begin(), trailing.end(), difference)) return true;
      for (std::int64_t& c : difference) c = -c;
      return std::binary_search(trailing.begin(), trailing.end(), difference);
    };
    std::vector<std::size_t> counts(offsets_.size(), 0);
    for (std::size_t i = 0; i < offsets_.size(); ++i)
      for (std::size_t j = 0; j < offsets_.size(); ++j)
        if (i != j && areNeighbors(offsets_[i], offsets_[j])) ++counts[i];
    std::vector<std::size_t> order(offsets_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
    std::vector<PixelOffset> sorted;
    for (std::size_t i : order) sorted.push_back(offsets_[i]);
    offsets_ = sorted;
    // The previous pixel last: its label is kept in a register, not read
    // back from memory just after it was written, which would chain every
    // pixel of a row to the store of the one before.
    if (neighborhood_.runsAreConnected)
      std::stable_partition(offsets_.begin(), offsets_.end(),
                            [&](const PixelOffset& offset) { return offset.row != &sameRow_; });
    // Beyond 64 offsets the later ones count no neighbors: more unions.
    for (std::size_t j = 0; j < offsets_.size() && j < 64; ++j) {
      offsets_[j].bit = std::uint64_t(1) << j;
      for (std::size_t i = 0; i < j; ++i)
        if (areNeighbors(offsets_[i], offsets_[j])) offsets_[j].neighbors |= offsets_[i].bit;
    }
    if (neighborhood_.runsAreConnected) {
      previous_ = offsets_.back();
      offsets_.pop_back();
    }
  }

  template <class Work>
  void forEachSlab(Work&& work) {
    runSlabs(slabs_.size(), threads_, 0.0, stop_,
             [this, &work](std::size_t first, std::size_t end) {
               for (std::size_t s = first; s < end; ++s) work(slabs_[s]);
             });
  }

  // Whether the neighbor of the pixel at value (non-background), across
  // offset, belongs with it; its provisional label is then nonzero.
  bool matches(const T* pixel, T value, const PixelOffset& offset) const {
    if constexpr (regions)
      return sameValue(pixel[offset.inputDelta], value);
    else
      return pixel[offset.inputDelta] != T(0);
  }

  bool isBackground(T value) const {
    if constexpr (regions)
      return background_.matches(value);
    else
      return !(value != T(0));
  }

  // The label of the pixel at x of a row: its first matching neighbor's,
  // united with the others', or 0 for none (always for the background).
  // On noise whether a neighbor matches is a coin toss, so a first pass
  // picks the label and notes a second, different one by masks, without a
  // branch; only then a second pass unites. checked: whether x lies within
  // the footprint's reach of the row's ends.
  // left, leftValue: the previous pixel's label (0 at a row's start) and
  // value, used when consecutive pixels are neighbors.
  template <bool checked>
  Index joinNeighbors(const T* pixel, const Index* provisional, std::size_t x, std::size_t n,
                      const std::vector<PixelOffset>& active, Index left, T leftValue,
                      Index* parent) const {
    const T value = *pixel;
    const Index foreground = static_cast<Index>(0) - static_cast<Index>(!isBackground(value));
    // A neighbor outside every component has label 0: for binary images
    // its label says whether it matches, given a foreground pixel; in
    // label images a neighbor of the background's value has label 0.
    const auto matching = [&](Index other, T otherValue) {
      if constexpr (regions)
        return other & (static_cast<Index>(0) - static_cast<Index>(sameValue(otherValue, value)));
      else
        return other & foreground;
    };
    const auto neighborLabel = [&](const PixelOffset& offset) {
      if constexpr (checked) {
        const std::int64_t target = static_cast<std::int64_t>(x) + offset.along;
        if (target < 0 || target >= static_cast<std::int64_t>(n)) return static_cast<Index>(0);
      }
      return matching(provisional[offset.provisionalDelta], pixel[offset.inputDelta]);
    };
    const Index leftLabel = matching(left, leftValue);
    Index label = 0;
    bool conflict = false;
    std::uint64_t matched = 0;
    const auto pick = [&](Index other, const PixelOffset& offset) {
      conflict |= (label != 0) & (other != 0) & (other != label) &
                  ((offset.neighbors & matched) == 0);
      matched |= offset.bit & (std::uint64_t(0) - static_cast<std::uint64_t>(other != 0));
      label = label != 0 ? label : other;
    };
    for (const PixelOffset& offset : active) pick(neighborLabel(offset), offset);
    if (neighborhood_.runsAreConnected) pick(leftLabel, previous_);
    if (conflict) {
      const auto join = [&](Index other) {
        if (other != 0 && other != label) label = unite(parent, label, other);
      };
      for (const PixelOffset& offset : active) join(neighborLabel(offset));
      if (neighborhood_.runsAreConnected) join(leftLabel);
    }
    return label;
  }

  void labelSlab(Slab& slab) {
    const std::size_t n = grid_.rowLength();
    const std::ptrdiff_t stride = input_.strides()[0];
    const T* const data = static_cast<const T*>(input_.data());
    // Not initialized: memory costs nothing until the labels reach it.
    slab.parent.reset(new Index[(slab.endRow - slab.firstRow) * n + 2]);
    slab.parent[0] = 0;
    Index next = 1;
    slab.active.reserve(offsets_.size());
    grid_.locate(slab.firstRow, slab.coords);
    const std::size_t interiorBegin = std::min<std::size_t>(static_cast<std::size_t>(maxBack_), n);
    const std::size_t interiorEnd =
        std::max(interiorBegin, n > static_cast<std::size_t>(maxAhead_) ? n - static_cast<std::size_t>(maxAhead_) : 0);
    const bool ownerThread = stop_.inOwnerThread();
    for (std::size_t row = slab.firstRow; row < slab.endRow; ++row) {
      stop_.checkpoint(ownerThread, n);
      slab.active.clear();
      for (const PixelOffset& offset : offsets_)
        if (static_cast<std::int64_t>(row) + offset.row->rowDelta >=
                static_cast<std::int64_t>(slab.firstRow) &&
            grid_.reaches(slab.coords, *offset.row))
          slab.active.push_back(offset);
      const T* const pixels = data + RowGrid::rowOffset(slab.coords, input_.strides());
      Index* const provisional = provisional_.get() + row * n;
      Index* const parent = slab.parent.get();
      Index left = 0;
      T leftValue = T();
      const auto visit = [&](std::size_t x, auto checked) {
        const T* const pixel = pixels + static_cast<std::ptrdiff_t>(x) * stride;
        const Index label = joinNeighbors<decltype(checked)::value>(
            pixel, provisional + x, x, n, slab.active, left, leftValue, parent);
        // A new label, written in any case and kept only when taken.
        const bool fresh = (label == 0) & !isBackground(*pixel);
        parent[next] = next;
        left = fresh ? next : label;
        leftValue = *pixel;
        provisional[x] = left;
        next = static_cast<Index>(next + fresh);
      };
      std::size_t x = 0;
      for (; x < interiorBegin; ++x) visit(x, std::true_type());
      for (; x < interiorEnd; ++x) visit(x, std::false_type());
      for (; x < n; ++x) visit(x, std::true_type());
      grid_.advance(slab.coords);
    }
    slab.numEntries = next;
  }

  // The slabs' forests end to end in one, each label moved by its slab's
  // base.
  void joinForest() {
    std::size_t total = 0;
    for (Slab& slab : slabs_) {
      slab.base = total;
      total += slab.numEntries;
    }
    if (slabs_.size() == 1) {
      forest_ = slabs_[0].parent.get();
      return;
    }
    forestStorage_.reset(new Index[total]);
    forest_ = forestStorage_.get();
    forEachSlab([this](Slab& slab) {
      const auto base = static_cast<Index>(slab.base);
      for (std::size_t l = 0; l < slab.numEntries; ++l)
        forest_[slab.base + l] = static_cast<Index>(base + slab.parent[l]);
      slab.parent.reset();
    });
  }

  // The pixels of the rows just past each slab face, joined with the
  // pixels before it.
  void joinAcrossFaces() {
    joinFaces(slabs_.size(), threads_, stop_, [this](std::size_t s) { joinFace(s); });
  }

  void joinFace(std::size_t s) {
    // The face's own copies of what its rows read, as a slab's rows have.
    const RowGrid grid = grid_;
    const std::vector<std::ptrdiff_t> strides = input_.strides();
    const std::size_t n = grid.rowLength();
    const std::ptrdiff_t stride = strides[0];
    const T* const data = static_cast<const T*>(input_.data());
    std::vector<std::size_t> coords;
    const Slab& slab = slabs_[s];
    const std::size_t end = std::min(slab.firstRow + neighborhood_.maxRowsBack, slab.endRow);
    for (std::size_t row = slab.firstRow; row < end; ++row) {
      grid.locate(row, coords);
      const T* const pixels = data + RowGrid::rowOffset(coords, strides);
      const Index* const provisional = provisional_.get() + row * n;
      for (const PixelOffset& offset : offsets_) {
        const std::int64_t targetRow = static_cast<std::int64_t>(row) + offset.row->rowDelta;
        if (targetRow >= static_cast<std::int64_t>(slab.firstRow) ||
            !grid.reaches(coords, *offset.row))
          continue;
        std::size_t t = s - 1;
        while (static_cast<std::int64_t>(slabs_[t].firstRow) > targetRow) --t;
        for (std::size_t x = 0; x < n; ++x) {
          const std::int64_t target = static_cast<std::int64_t>(x) + offset.along;
          if (target < 0 || target >= static_cast<std::int64_t>(n)) continue;
          const T* const pixel = pixels + static_cast<std::ptrdiff_t>(x) * stride;
          if (isBackground(*pixel) || !matches(pixel, *pixel, offset)) continue;
          const Index other = provisional[static_cast<std::ptrdiff_t>(x) + offset.provisionalDelta];
          uniteConcurrently(forest_, static_cast<Index>(slab.base + provisional[x]),
                            static_cast<Index>(slabs_[t].base + other));
        }
      }
    }
  }

  template <class L>
  void writeSlab(Slab& slab, const ImageView& labels) const {
    const std::size_t n = grid_.rowLength();
    const std::ptrdiff_t stride = labels.strides()[0];
    L* const data = static_cast<L*>(labels.data());
    // Each slab's labels lead into its own part of the numbered forest,
    // whose first entry, the background, is 0.
    const Index* const numbers = forest_ + slab.base;
    std::vector<std::size_t>& coords = slab.coords;
    grid_.locate(slab.firstRow, coords);
    for (std::size_t row = slab.firstRow; row < slab.endRow; ++row) {
      L* const pixels = data + RowGrid::rowOffset(coords, labels.strides());
      const Index* const provisional = provisional_.get() + row * n;
      for (std::size_t x = 0; x < n; ++x)
        pixels[static_cast<std::ptrdiff_t>(x) * stride] = static_cast<L>(numbers[provisional[x]]);
      grid_.advance(coords);
    }
  }

  const ConstImageView& input_;
  const RunNeighborhood& neighborhood_;
  const Background<T>& background_;
  RowGrid grid_;
  StopCheck& stop_;
  unsigned threads_ = 1;  // workers for the slabs
  std::vector<Slab> slabs_;
  TrailingRow sameRow_;
  PixelOffset previous_{};
  std::vector<PixelOffset> offsets_;
  std::int64_t maxBack_ = 0;
  std::int64_t maxAhead_ = 0;
  std::unique_ptr<Index[]> provisional_;
  // The joined forest; after label() each entry's label.
  Index* forest_ = nullptr;
  std::unique_ptr<Index[]> forestStorage_;
};

}  // namespace zvneighborhood::ops

#endif
