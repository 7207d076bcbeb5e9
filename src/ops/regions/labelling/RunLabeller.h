#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNLABELLER_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNLABELLER_H

// Labelling by runs, slab by slab. The rows along dimension 0 (numbered
// column-major over dimensions 1 and up) are cut into contiguous slabs, one
// per worker. Each worker cuts its rows into runs in linear order and joins
// every run with the runs of the rows its footprint reaches before it
// inside the slab. The forest is then made whole where it lies
// (SlabForest.h): the runs of rows just past each slab face are joined
// with the rows before the face, all faces at once, and the roots numbered
// in linear order. Each worker finally writes its slab's labels.
// Memory: per run its two ends (32 bits each where rows allow), its forest
// entry (with several slabs also its root and the root's number), and for
// label images its value; per row one index. Room for a run per 8 pixels is
// reserved up front, which costs address space only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "src/ops/engine/ReusedMemory.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/regions/labelling/FaceJoins.h"
#include "src/ops/regions/labelling/SlabCount.h"
#include "src/ops/regions/labelling/RowGrid.h"
#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunForest.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"
#include "src/ops/regions/labelling/SlabForest.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// T the element type; regions: runs of one value (else nonzero pixels);
// Position holds a pixel's place in its row.
template <class T, bool regions, class Position>
class RunLabeller {
 public:
  RunLabeller(const ConstImageView& input, const RunNeighborhood& neighborhood,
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
  }

  // Finds the components; returns their count.
  std::size_t label() {
    if (slabs_.empty()) return 0;
    forEachSlab([this](Slab& slab) { labelSlab(slab); });
    if (slabs_.size() == 1) {
      labels_ = slabs_[0].parent.data();
      return numberComponents(labels_, 0, slabs_[0].runs.size(), 0);
    }
    placeSlabs();
    joinAcrossFaces();
    return numberComponentsBySlab();
  }

  // Writes each pixel's label, as type L, into labels (the input's sizes).
  template <class L>
  void write(const ImageView& labels) {
    paint<L>(labels, L(0), [](std::size_t label) { return static_cast<L>(label); });
  }

  // Writes valueOf(label) over each component's pixels and gap elsewhere
  // into output (the input's sizes), straight from the runs.
  template <class L, class ValueOf>
  void paint(const ImageView& output, L gap, const ValueOf& valueOf) {
    forEachSlab([&](Slab& slab) { writeSlab<L>(slab, output, gap, valueOf); });
  }

  // Calls visit(label) for each run near a row's ends: every run of the
  // rows where wholeRow(coords) holds (their subscripts, coords[0] unused),
  // and elsewhere the runs that start within head pixels of the row's start
  // or end within tail pixels of its end. Slab by slab on the pool's
  // threads, so visit must be safe to call concurrently. Costs the rows and
  // the runs visited, not every run.
  template <class WholeRow, class Visit>
  void forEachRunNearRowEnds(std::size_t head, std::size_t tail, const WholeRow& wholeRow,
                             const Visit& visit) {
    forEachSlab([&](Slab& slab) {
      const RowGrid& grid = *slab.grid;
      const std::size_t n = grid.rowLength();
      std::vector<std::size_t> coords;
      std::size_t rootSlab = 0;
      grid.locate(slab.firstRow, coords);
      for (std::size_t row = slab.firstRow; row < slab.endRow; ++row) {
        const std::size_t first = slab.rowBegin[row - slab.firstRow];
        const std::size_t end = slab.rowBegin[row - slab.firstRow + 1];
        if (wholeRow(coords)) {
          for (std::size_t r = first; r < end; ++r) visit(labelOf(slab, r, rootSlab));
        } else {
          std::size_t r = first;
          for (; r < end && slab.runs[r].begin < head; ++r) visit(labelOf(slab, r, rootSlab));
          for (std::size_t last = end; last > r && slab.runs[last - 1].end + tail > n; --last)
            visit(labelOf(slab, last - 1, rootSlab));
        }
        grid.advance(coords);
      }
    });
  }

 private:
  struct Slab {
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    std::size_t base = 0;               // number of the slab's first run
    std::vector<std::size_t> rowBegin;  // per row, its first run; one more at the end
    std::vector<Run<Position>> runs;
    std::vector<T> values;              // label images only
    std::vector<std::size_t> parent;    // its part of the forest (SlabForest)
    // Subscripts and strides for writing, taken beforehand: writing
    // allocates nothing.
    std::vector<std::size_t> writeCoords;
    std::vector<std::ptrdiff_t> writeStrides;
    // The slab's copy of the grid, which its rows read.
    std::optional<RowGrid> grid;
  };

  template <class Work>
  void forEachSlab(Work&& work) {
    runSlabs(slabs_.size(), threads_, 0.0, stop_, [this, &work](std::size_t first, std::size_t end) {
      for (std::size_t s = first; s < end; ++s) work(slabs_[s]);
    });
  }

  void labelSlab(Slab& slab) {
    // Copies of what every row reads: the caller's would share cache lines
    // with what the calling thread writes.
    const RowGrid& grid = slab.grid.emplace(grid_);
    const std::vector<std::ptrdiff_t> strides = input_.strides();
    const RunNeighborhood neighborhood = neighborhood_;
    slab.writeStrides.resize(input_.numDims());
    const std::size_t n = grid.rowLength();
    const std::ptrdiff_t stride = strides[0];
    const T* const data = static_cast<const T*>(input_.data());
    std::vector<std::size_t> coords;
    grid.locate(slab.firstRow, coords);
    slab.writeCoords.resize(input_.numDims());
    slab.rowBegin.reserve(slab.endRow - slab.firstRow + 1);
    // Room for a run per 8 pixels: reserved, not touched, memory costs
    // nothing until used, and most images then never move their runs.
    const std::size_t room = (slab.endRow - slab.firstRow) * (n / 8 + 1);
    slab.runs.reserve(room);
    slab.parent.reserve(room);
    if constexpr (regions) slab.values.reserve(room);
    const bool ownerThread = stop_.inOwnerThread();
    for (std::size_t row = slab.firstRow; row < slab.endRow; ++row) {
      stop_.checkpoint(ownerThread, n);
      const std::size_t begin = slab.runs.size();
      slab.rowBegin.push_back(begin);
      const T* const pixels = data + RowGrid::rowOffset(coords, strides);
      if constexpr (regions)
        appendRegionRuns(pixels, stride, n, neighborhood.runsAreConnected, background_,
                         slab.runs, slab.values);
      else
        appendForegroundRuns(pixels, stride, n, neighborhood.runsAreConnected, slab.runs);
      const std::size_t end = slab.runs.size();
      for (std::size_t r = begin; r < end; ++r) slab.parent.push_back(r);
      if (end != begin) {
        for (const TrailingRow& target : neighborhood.rows) {
          if (!grid.reaches(coords, target)) continue;
          const std::size_t targetRow = row + static_cast<std::size_t>(target.rowDelta);
          if (targetRow < slab.firstRow) continue;  // across the face: joined later
          const std::size_t targetBegin = slab.rowBegin[targetRow - slab.firstRow];
          const std::size_t targetEnd =
              targetRow == row ? end : slab.rowBegin[targetRow - slab.firstRow + 1];
          joinRuns(slab, begin, end, slab, targetBegin, targetEnd, target,
                   [parent = slab.parent.data()](std::size_t a, std::size_t b) {
                     unite(parent, a, b);
                   });
        }
      }
      grid.advance(coords);
    }
    slab.rowBegin.push_back(slab.runs.size());
  }

  // Joins runs sourceBegin.. of source with runs targetBegin.. of target
  // under one trailing row: unite(a, b) for run a of source and run b of
  // target.
  template <class Unite>
  void joinRuns(const Slab& source, std::size_t sourceBegin, std::size_t sourceEnd,
                const Slab& target, std::size_t targetBegin, std::size_t targetEnd,
                const TrailingRow& row, const Unite& unite) const {
    for (const OffsetInterval& interval : row.intervals)
      forEachTouchingPair(source.runs.data() + sourceBegin, sourceEnd - sourceBegin,
                          target.runs.data() + targetBegin, targetEnd - targetBegin, interval,
                          [&](std::size_t i, std::size_t j) {
                            const std::size_t a = sourceBegin + i;
                            const std::size_t b = targetBegin + j;
                            if constexpr (regions)
                              if (!sameValue(source.values[a], target.values[b])) return;
                            unite(a, b);
                          });
  }

  // Numbers the slabs' runs overall, slab after slab, and takes the
  // storage their labels need.
  void placeSlabs() {
    std::size_t total = 0;
    std::vector<SlabForest::Part> parts;
    parts.reserve(slabs_.size());
    for (Slab& slab : slabs_) {
      slab.base = total;
      parts.push_back({total, slab.parent.data()});
      total += slab.runs.size();
    }
    forest_.emplace(std::move(parts));
    // Not initialized here: each slab's worker touches its own part first.
    labelStorage_ = ReusedMemory(2 * total * sizeof(std::size_t));
    labels_ = static_cast<std::size_t*>(labelStorage_.data());
    rootNumbers_ = labels_ + total;
  }

  // The rows just past each slab face, joined with the rows before it.
  void joinAcrossFaces() {
    joinFaces(slabs_.size(), threads_, stop_, [this](std::size_t s) { joinFace(s); });
  }

  void joinFace(std::size_t s) {
    // The face's own copy of the grid, as a slab's rows read (labelSlab).
    const RowGrid grid = grid_;
    std::vector<std::size_t> coords;
    const Slab& slab = slabs_[s];
    const std::size_t reachEnd = slab.firstRow + neighborhood_.maxRowsBack;
    const std::size_t end = reachEnd < slab.endRow ? reachEnd : slab.endRow;
    for (std::size_t row = slab.firstRow; row < end; ++row) {
      const std::size_t begin = slab.rowBegin[row - slab.firstRow];
      const std::size_t rowEnd = slab.rowBegin[row - slab.firstRow + 1];
      if (begin == rowEnd) continue;
      grid.locate(row, coords);
      for (const TrailingRow& target : neighborhood_.rows) {
        const std::size_t targetRow = row + static_cast<std::size_t>(target.rowDelta);
        if (targetRow >= slab.firstRow || !grid.reaches(coords, target)) continue;
        std::size_t t = s - 1;
        while (slabs_[t].firstRow > targetRow) --t;
        const Slab& other = slabs_[t];
        joinRuns(slab, begin, rowEnd, other, other.rowBegin[targetRow - other.firstRow],
                 other.rowBegin[targetRow - other.firstRow + 1], target,
                 [&](std::size_t a, std::size_t b) {
                   forest_->unite(slab.base + a, s, other.base + b, t);
                 });
      }
    }
  }

  // numberComponents with the slabs at once: each slab finds the root of
  // each of its runs and numbers its own roots from 0; a prefix sum over the
  // slabs' root counts gives each slab its first label, and a run's label
  // is then its root's number plus the first label of the root's slab
  // (writeSlab).
  std::size_t numberComponentsBySlab() {
    std::vector<std::size_t> rootCounts(slabs_.size(), 0);
    forEachSlab([this, &rootCounts](Slab& slab) {
      const std::size_t s = static_cast<std::size_t>(&slab - slabs_.data());
      std::size_t& count = rootCounts[s];
      const SlabForest::Part part{slab.base, slab.parent.data()};
      for (std::size_t r = 0; r < slab.runs.size(); ++r) {
        const std::size_t x = slab.base + r;
        // Other slabs' finds may halve paths through this one meanwhile.
        const std::size_t value = __atomic_load_n(&slab.parent[r], __ATOMIC_RELAXED);
        if (value == r) {
          rootNumbers_[x] = count++;
          labels_[x] = x;
        } else if ((value & SlabForest::kOverall) == 0) {
          // parent < x in the slab: its root is known already.
          labels_[x] = labels_[slab.base + value];
        } else {
          // A link across a face, followed to its end.
          const std::size_t p = SlabForest::overall(value, part);
          labels_[x] = forest_->findRoot(p, forest_->partOf(p)).first;
        }
      }
    });
    firstLabels_.resize(slabs_.size());
    std::size_t total = 0;
    for (std::size_t s = 0; s < slabs_.size(); ++s) {
      firstLabels_[s] = total + 1;
      total += rootCounts[s];
    }
    return total;
  }

  // The label of run r of slab; rootSlab: where the last root was found,
  // which runs met in linear order keep close.
  std::size_t labelOf(const Slab& slab, std::size_t r, std::size_t& rootSlab) const {
    const std::size_t x = slab.base + r;
    if (firstLabels_.empty()) return labels_[x];
    const std::size_t root = labels_[x];
    // The last slab whose runs start at or before root: looked up only
    // when the root left the slab of the last one.
    if (slabs_[rootSlab].base > root ||
        (rootSlab + 1 < slabs_.size() && slabs_[rootSlab + 1].base <= root)) {
      const auto after = std::upper_bound(
          slabs_.begin(), slabs_.end(), root,
          [](std::size_t value, const Slab& other) { return value < other.base; });
      rootSlab = static_cast<std::size_t>(after - slabs_.begin()) - 1;
    }
    return firstLabels_[rootSlab] + rootNumbers_[root];
  }

  template <class L, class ValueOf>
  void writeSlab(Slab& slab, const ImageView& labels, L gap, const ValueOf& valueOf) const {
    const RowGrid& grid = *slab.grid;
    std::vector<std::ptrdiff_t>& strides = slab.writeStrides;
    std::copy(labels.strides().begin(), labels.strides().end(), strides.begin());
    const std::size_t n = grid.rowLength();
    const std::ptrdiff_t stride = strides[0];
    L* const data = static_cast<L*>(labels.data());
    std::vector<std::size_t>& coords = slab.writeCoords;
    grid.locate(slab.firstRow, coords);
    std::size_t rootSlab = 0;
    const bool ownerThread = stop_.inOwnerThread();
    for (std::size_t row = slab.firstRow; row < slab.endRow; ++row) {
      stop_.checkpoint(ownerThread, n);
      L* const pixels = data + RowGrid::rowOffset(coords, strides);
      const std::size_t first = slab.rowBegin[row - slab.firstRow];
      const std::size_t end = slab.rowBegin[row - slab.firstRow + 1];
      if (stride == 1) {
        // The row cleared at once, then each run: short runs cost one loop.
        std::fill(pixels, pixels + n, gap);
        for (std::size_t r = first; r < end; ++r) {
          const L label = valueOf(labelOf(slab, r, rootSlab));
          for (std::size_t x = slab.runs[r].begin; x < slab.runs[r].end; ++x) pixels[x] = label;
        }
      } else {
        std::size_t x = 0;
        for (std::size_t r = first; r <= end; ++r) {
          const std::size_t gapEnd = r < end ? slab.runs[r].begin : n;
          for (; x < gapEnd; ++x) pixels[static_cast<std::ptrdiff_t>(x) * stride] = gap;
          if (r == end) break;
          const L label = valueOf(labelOf(slab, r, rootSlab));
          for (; x < slab.runs[r].end; ++x) pixels[static_cast<std::ptrdiff_t>(x) * stride] = label;
        }
      }
      grid.advance(coords);
    }
  }

  const ConstImageView& input_;
  const RunNeighborhood& neighborhood_;
  const Background<T>& background_;
  RowGrid grid_;
  std::vector<Slab> slabs_;
  StopCheck& stop_;
  unsigned threads_ = 1;
  // After label(), per run its label: in the one slab's forest. With
  // several slabs, their forest joined where it lies, and in storage of
  // their own labels_ holds each run's root instead, rootNumbers_ each
  // root's number in its slab, and firstLabels_ each slab's first label.
  std::optional<SlabForest> forest_;
  std::size_t* labels_ = nullptr;
  std::size_t* rootNumbers_ = nullptr;
  std::vector<std::size_t> firstLabels_;
  ReusedMemory labelStorage_;
};

}  // namespace zvneighborhood::ops

#endif
