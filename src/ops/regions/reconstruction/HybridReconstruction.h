#ifndef ZVNEIGHBORHOOD_SRC_OPS_RECONSTRUCTION_HYBRIDRECONSTRUCTION_H
#define ZVNEIGHBORHOOD_SRC_OPS_RECONSTRUCTION_HYBRIDRECONSTRUCTION_H

// Vincent's hybrid reconstruction over a contiguous column-major image:
//   1. forward raster pass: each pixel takes the values that spread to it
//      from pixels before it (the trailing half of the reflected footprint),
//      bounded by the mask;
//   2. backward pass, the same from the pixels after it, walked as a
//      forward pass over the image turned around (pixel p as N - 1 - p),
//      where those offsets are the trailing half of the footprint itself;
//      a pixel that can still raise a neighbor after it goes to the queue;
//   3. the queue: each pixel taken out raises its neighbors as far as their
//      mask allows, and queues those it raised, until nothing changes.
// Dilation and erosion differ only in the order of values ("beyond").

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "src/ops/engine/OffsetReach.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/walk/NeighborWalker.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/ops/Footprint.h"

namespace zvneighborhood::ops {

template <class T, bool dilation>
struct SpreadOrder {
  // Whether a lies beyond b in the direction values spread.
  static bool beyond(T a, T b) {
    if constexpr (dilation)
      return a > b;
    else
      return a < b;
  }
  static T bounded(T value, T mask) { return beyond(value, mask) ? mask : value; }
  // Of two values, the one farther in the direction values spread.
  static T farther(T a, T b) { return beyond(b, a) ? b : a; }
};

template <class T, bool dilation>
class HybridReconstruction {
  using Order = SpreadOrder<T, dilation>;

 public:
  // work holds the seed and receives the result; both images are
  // contiguous and column-major, with sizes.
  HybridReconstruction(T* work, const T* mask, const std::vector<std::size_t>& sizes,
                       const Footprint& footprint, StopCheck& stop)
      : work_(work), mask_(mask), sizes_(sizes), numPixels_(1), stop_(stop) {
    for (std::size_t size : sizes) numPixels_ *= size;
    Neighborhood withoutCentre = footprint.neighborhood();
    withoutCentre.removeNeighborAtOrigin();
    // Offsets that never lead inside the image spread nothing.
    offsets_ = offsetsReachingInside(withoutCentre.getNeighbors(), sizes);
    Neighborhood spread(sizes.size());
    for (const Neighborhood::Offsets& offset : offsets_) spread.addNeighbor(offset);
    spread_ = spread;
    std::vector<Neighborhood::Offsets> sorted = offsets_;
    std::vector<Neighborhood::Offsets> mirrored = offsets_;
    for (Neighborhood::Offsets& offset : mirrored)
      for (std::int64_t& c : offset) c = -c;
    std::sort(sorted.begin(), sorted.end());
    std::sort(mirrored.begin(), mirrored.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    mirrored.erase(std::unique(mirrored.begin(), mirrored.end()), mirrored.end());
    symmetric_ = sorted == mirrored;
    const std::size_t rowLength = sizes.empty() ? 0 : sizes[0];
    runValues_ = RowBuffer<T>(rowLength);
    runFlags_ = RowBuffer<unsigned char>(rowLength);
    sources_.reserve(offsets_.size());
    near_.reserve(offsets_.size());
  }

  void run() {
    if (numPixels_ == 0) return;
    forwardPass();
    backwardPass();
    if (!symmetric_) queueRaisingPixels();
    propagate();
  }

 private:
  // Whether pixel p can raise q beyond q's value.
  bool raises(std::size_t p, std::size_t q) const {
    return Order::beyond(Order::bounded(work_[p], mask_[q]), work_[q]);
  }

  void forwardPass() {
    Neighborhood sources = spread_;
    sources.reflect();
    sources.removeLeadingNeighbors();
    LinearTraversalNeighborhoodProcessor processor(sources, sizes_.data(), sizes_.size());
    processor.forEachRun([this](std::size_t first, std::size_t length,
                                const std::int64_t* offsets, std::size_t count) {
      stop_.checkpoint(length);
      sources_.assign(offsets, offsets + count);
      passRun<false>(first, length);
    });
  }

  // Over the image turned around, the pixels after p are p - offsets[j].
  void backwardPass() {
    Neighborhood sources = spread_;
    sources.removeLeadingNeighbors();
    LinearTraversalNeighborhoodProcessor processor(sources, sizes_.data(), sizes_.size());
    const std::size_t last = numPixels_ - 1;
    processor.forEachRun([this, last](std::size_t first, std::size_t length,
                                      const std::int64_t* offsets, std::size_t count) {
      stop_.checkpoint(length);
      sources_.resize(count);
      for (std::size_t j = 0; j < count; ++j) sources_[j] = -offsets[j];
      const std::size_t low = last - (first + length - 1);
      passRun<true>(low, length);
      // With a symmetric footprint the pixels p spreads to after it are the
      // ones it took values from.
      if (symmetric_) queueRunPixelsThatRaise(low, length);
    });
  }

  // Pixels low to low + length - 1, upward (forward pass) or downward, each
  // taking the farthest value of itself and its sources_ (offsets to pixels
  // the pass has settled), bounded by the mask. The sources before the run
  // come first, for all pixels at once in loops the compiler vectorizes;
  // those inside the run (the previous pixel, mostly) follow pixel by pixel.
  template <bool downward>
  void passRun(std::size_t low, std::size_t length) {
    T* const values = runValues_.data();
    T* const pixels = work_ + low;
    const auto inRun = [length](std::int64_t offset) {
      return downward ? offset > 0 && offset < static_cast<std::int64_t>(length)
                      : offset < 0 && -offset < static_cast<std::int64_t>(length);
    };
    std::copy(pixels, pixels + length, values);
    near_.clear();
    for (std::int64_t offset : sources_) {
      if (inRun(offset)) {
        near_.push_back(offset);
        continue;
      }
      const T* const source = pixels + offset;
      for (std::size_t x = 0; x < length; ++x) values[x] = Order::farther(values[x], source[x]);
    }
    const T* const mask = mask_ + low;
    const std::int64_t previous = downward ? 1 : -1;
    if (near_.size() == 1 && near_[0] == previous) {
      // The chain through the previous pixel stays in a register.
      if (downward) {
        T carried = pixels[length];
        for (std::size_t x = length; x-- > 0;)
          pixels[x] = carried = Order::bounded(Order::farther(values[x], carried), mask[x]);
      } else {
        T carried = pixels[-1];
        for (std::size_t x = 0; x < length; ++x)
          pixels[x] = carried = Order::bounded(Order::farther(values[x], carried), mask[x]);
      }
      return;
    }
    for (std::size_t step = 0; step < length; ++step) {
      const std::size_t x = downward ? length - 1 - step : step;
      T value = values[x];
      for (std::int64_t offset : near_)
        value = Order::farther(value, pixels[static_cast<std::ptrdiff_t>(x) + offset]);
      pixels[x] = Order::bounded(value, mask[x]);
    }
  }

  // Queues the pixels of the run that can raise a pixel at one of the
  // (leading) offsets in sources_.
  void queueRunPixelsThatRaise(std::size_t low, std::size_t length) {
    unsigned char* const raising = runFlags_.data();
    std::fill(raising, raising + length, static_cast<unsigned char>(0));
    const T* const pixels = work_ + low;
    for (std::int64_t offset : sources_) {
      const T* const targets = pixels + offset;
      const T* const targetMasks = mask_ + low + offset;
      for (std::size_t x = 0; x < length; ++x)
        raising[x] |= static_cast<unsigned char>(
            Order::beyond(Order::bounded(pixels[x], targetMasks[x]), targets[x]));
    }
    for (std::size_t x = 0; x < length; ++x)
      if (raising[x]) queue_.push_back(low + x);
  }

  // The pixels that can raise a pixel after them (the ones before them
  // are settled by the backward pass).
  void queueRaisingPixels() {
    Neighborhood targets = spread_;
    targets.removeTrailingNeighbors();
    LinearTraversalNeighborhoodProcessor processor(targets, sizes_.data(), sizes_.size());
    processor.forEachRun([this](std::size_t first, std::size_t length,
                                const std::int64_t* offsets, std::size_t count) {
      stop_.checkpoint(length);
      for (std::size_t p = first; p < first + length; ++p)
        for (std::size_t j = 0; j < count; ++j)
          if (raises(p, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + offsets[j]))) {
            queue_.push_back(p);
            break;
          }
    });
  }

  // Level by level: the pixels raised from one level form the next, which
  // is the order a first-in first-out queue takes them in.
  void propagate() {
    NeighborWalker neighbors(offsets_, sizes_);
    std::vector<std::size_t> next;
    while (!queue_.empty()) {
      for (std::size_t p : queue_) {
        stop_.checkpoint(offsets_.size());
        neighbors.forEach(p, [&](std::size_t q) {
          const T raised = Order::bounded(work_[p], mask_[q]);
          if (Order::beyond(raised, work_[q])) {
            work_[q] = raised;
            next.push_back(q);
          }
        });
      }
      queue_.swap(next);
      next.clear();
    }
  }

  T* work_;
  const T* mask_;
  std::vector<std::size_t> sizes_;
  std::size_t numPixels_;
  Neighborhood spread_;  // the footprint without its centre
  std::vector<Neighborhood::Offsets> offsets_;
  bool symmetric_;
  std::vector<std::size_t> queue_;
  // Per run: its sources, those inside it, the values and flags of its pixels.
  std::vector<std::int64_t> sources_;
  std::vector<std::int64_t> near_;
  RowBuffer<T> runValues_;
  RowBuffer<unsigned char> runFlags_;
  StopCheck& stop_;
};

}  // namespace zvneighborhood::ops

#endif
