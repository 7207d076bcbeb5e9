#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_MARKERFLOOD_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_MARKERFLOOD_H

// The flooding of a watershed, in scikit-image's order: the markers go into
// the queue in linear order; each pixel taken out puts its unlabelled
// neighbours inside the mask in, in the footprint's order, each one age
// older than the one before. Without compactness and watershed line a pixel
// is labelled as it goes in (nothing can reach it earlier later); otherwise
// as it comes out, unless it was labelled meanwhile or (watershed line)
// touches two labels, when it is left out and its mask cleared.
//
// The queue is PeerHeap, whose ties among markers are scikit-image's, or,
// with an image that has ranks (ValueRanks: no NaN) and no compactness, a
// BucketQueue over the values' ranks, whose first-in first-out list per
// value pops as the heap would but for the order of markers of one value.
// Without the watershed line the flood takes those in linear order, then
// asks TieContention which of those ties may have changed a label; it
// floods again from scratch through the heap until the last such tie has
// left, and so on until none is left. With the line the heap serves until
// no two markers of one value remain (markTies). On threads, the parts no
// flood crosses flood apart (MarkerFloodUnits.h).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/walk/NeighborWalker.h"
#include "src/ops/regions/watershed/BucketQueue.h"
#include "src/ops/regions/watershed/PeerHeap.h"
#include "src/ops/regions/watershed/TieContention.h"
#include "src/ops/regions/watershed/ValueRanks.h"

namespace zvneighborhood::ops {

// What one thread of a flooding walks with: its neighbour walker, the age
// of its last pixel put in, and whether it is the caller's thread.
struct FloodCursor {
  NeighborWalker walker;
  std::uint64_t age;
  bool ownerThread;
};

template <class T>
class MarkerFlood {
 public:
  // mask: nullptr (every pixel), or one byte per pixel, cleared along the
  // watershed line when there is one.
  MarkerFlood(const T* image, std::int32_t* labels, unsigned char* mask,
              const std::vector<std::size_t>& sizes,
              const std::vector<Neighborhood::Offsets>& offsets, double compactness,
              bool watershedLine, MarkerTies ties, StopCheck& stop)
      : image_(image), labels_(labels), mask_(mask), sizes_(sizes), offsets_(offsets),
        cursor_{NeighborWalker(offsets, sizes), 0, true}, compactness_(compactness),
        watershedLine_(watershedLine), labelsAsTaken_(compactness > 0 || watershedLine),
        ties_(ties), stop_(stop) {
    for (std::size_t size : sizes) numPixels_ *= size;
  }

  // threads: as the engine's (0 every core); the labels do not depend on it.
  void run(unsigned threads, const Cancellation& cancellation) {
    if (mask_)
      for (std::size_t p = 0; p < numPixels_; ++p)
        if (!mask_[p]) labels_[p] = 0;
    std::optional<ValueRanks<T>> ranks;
    if (compactness_ <= 0) ranks.emplace(image_, mask_, numPixels_);
    if (threads != 1 && runInUnits(threads, cancellation, ranks)) return;
    runTogether(ranks);
  }

 private:
  // Whether the flood takes ties through buckets and checks them after
  // (floodCheckingTies): pixels labelled as they go in, ranks, the peer's
  // ties.
  bool checksTies(const std::optional<ValueRanks<T>>& ranks) const {
    return ranks && ranks->ranked() && !labelsAsTaken_ && ties_ != MarkerTies::raster;
  }

  void runTogether(const std::optional<ValueRanks<T>>& ranks) {
    const bool ranked = ranks && ranks->ranked();
    const bool raster = ties_ == MarkerTies::raster;
    if (checksTies(ranks)) {
      // 32-bit queue entries where they hold every pixel: half the memory.
      if (numPixels_ <= std::numeric_limits<std::uint32_t>::max())
        floodCheckingTies<std::uint32_t>(*ranks);
      else
        floodCheckingTies<std::size_t>(*ranks);
      return;
    }
    PeerHeap heap;
    std::vector<std::size_t> markerRanks;
    // In raster order, markers of one value take ages 0, 1, ... by position.
    for (std::size_t p = 0; p < numPixels_; ++p) {
      if (labels_[p] == 0) continue;
      heap.push(FloodItem{static_cast<double>(image_[p]), raster ? cursor_.age++ : 0, p, p});
      if (ranked && !raster) markerRanks.push_back((*ranks)(image_[p]));
    }
    std::vector<unsigned char> tied;
    std::size_t tiedMarkers = ranked && !raster ? markTies(markerRanks, ranks->numRanks(), tied) : 0;
    const auto pushToHeap = [&heap](const FloodItem& item) { heap.push(item); };
    while (!heap.empty() && (!ranked || tiedMarkers > 0)) {
      const FloodItem item = heap.pop();
      if (ranked && item.age == 0 && !raster && tied[(*ranks)(image_[item.index])])
        --tiedMarkers;
      take(cursor_, item, pushToHeap);
    }
    if (heap.empty()) return;
    floodThroughBuckets(heap.release(), *ranks);
  }

  // Without the watershed line and compactness (pixels labelled as they go
  // in): floods through buckets, markers of one value in linear order, then
  // again through the heap up to the ties that TieContention finds may
  // matter, until it finds none above those the heap took.
  template <class Index>
  void floodCheckingTies(const ValueRanks<T>& ranks) {
    std::vector<std::size_t> markers;
    std::vector<TieGroups::Marker> keyed;
    for (std::size_t p = 0; p < numPixels_; ++p) {
      if (labels_[p] == 0) continue;
      markers.push_back(p);
      keyed.push_back({ranks(image_[p]), labels_[p]});
    }
    const TieGroups groups(keyed);
    std::vector<std::uint16_t> chains;
    std::optional<TieContention> contention;
    if (!groups.mixed().empty()) {
      chains.resize(numPixels_);
      contention.emplace(chains);
    }
    std::vector<unsigned char> viaHeap(ranks.numRanks(), 0);
    std::size_t checkedFrom = 0;
    BucketQueue<LabelledPixel<Index>> queue(ranks.numRanks());
    const auto chainOf = [&contention](std::size_t p) {
      return contention ? contention->chainOf(p) : std::uint16_t{0};
    };
    for (;;) {
      if (contention) {
        contention->reset(checkedFrom > 0 ? checkedFrom - 1 : 0);
        for (std::size_t p : markers) TieContention::mark(chains, p);
      }
      if (checkedFrom == 0)
        for (std::size_t m = 0; m < markers.size(); ++m)
          queue.push(keyed[m].rank,
                     {static_cast<Index>(markers[m]), keyed[m].label, chainOf(markers[m])});
      else
        floodThroughHeap(markers, keyed, viaHeap, ranks, queue, chainOf);
      if (!contention) {
        floodRanked<false>(cursor_, queue, ranks, nullptr);
        return;
      }
      floodRanked<true>(cursor_, queue, ranks, &*contention);
      const std::vector<std::size_t> matter = contention->matter(groups, checkedFrom);
      if (matter.empty()) return;
      for (std::size_t rank : matter) viaHeap[rank] = 1;
      checkedFrom = matter.back() + 1;
      std::fill(labels_, labels_ + numPixels_, 0);
      for (std::size_t m = 0; m < markers.size(); ++m) labels_[markers[m]] = keyed[m].label;
      cursor_.age = 0;
    }
  }

  // scikit-image's heap until the markers of every rank flagged viaHeap have
  // left; what waits then goes into queue in the heap's order.
  template <class Index, class ChainOf>
  void floodThroughHeap(const std::vector<std::size_t>& markers,
                        const std::vector<TieGroups::Marker>& keyed,
                        const std::vector<unsigned char>& viaHeap, const ValueRanks<T>& ranks,
                        BucketQueue<LabelledPixel<Index>>& queue, const ChainOf& chainOf) {
    PeerHeap heap;
    std::size_t left = 0;
    for (std::size_t m = 0; m < markers.size(); ++m) {
      heap.push(FloodItem{static_cast<double>(image_[markers[m]]), 0, markers[m], markers[m]});
      left += viaHeap[keyed[m].rank];
    }
    const auto pushToHeap = [&heap](const FloodItem& item) { heap.push(item); };
    while (left > 0) {
      const FloodItem item = heap.pop();
      if (item.age == 0 && viaHeap[ranks(image_[item.index])]) --left;
      take(cursor_, item, pushToHeap);
    }
    std::vector<FloodItem> waiting = heap.release();
    std::sort(waiting.begin(), waiting.end(), floodsBefore);
    for (const FloodItem& item : waiting)
      queue.push(ranks(image_[item.index]), {static_cast<Index>(item.index),
                                             labels_[item.index], chainOf(item.index)});
  }

  // The flood through buckets of pixels labelled as they go in, telling
  // contention what it takes and meets when kNoting.
  // With units, only unit `unit`'s pixels (MarkerFloodUnits.h).
  template <bool kNoting, class Index>
  void floodRanked(FloodCursor& cursor, BucketQueue<LabelledPixel<Index>>& queue,
                   const ValueRanks<T>& ranks, TieContention* contention,
                   const std::int32_t* units = nullptr, std::int32_t unit = 0) {
    NeighborWalker& walker = cursor.walker;
    // The stop is asked for after kBatch pixels: a call less per pixel.
    constexpr std::size_t kBatch = 256;
    const std::size_t work = kBatch * (walker.numOffsets() + 1);
    std::size_t sinceCheck = 0;
    // The pixels taken out leap about the image (by value), so that their
    // neighbours' labels and values wait on memory: those of the pixel
    // kAhead places on in the list are fetched early, a cache line each.
    constexpr std::size_t kAhead = 8;
    std::vector<std::int64_t> steps = walker.linearOffsets();
    std::sort(steps.begin(), steps.end());
    std::vector<std::int64_t> lines;  // one step per half line or more
    for (std::int64_t step : steps)
      if (lines.empty() || step - lines.back() >= 8) lines.push_back(step);
    const auto fetch = [&](std::size_t p) {
      for (std::int64_t step : lines) {
        const auto at = static_cast<std::uintptr_t>(static_cast<std::int64_t>(p) + step);
        __builtin_prefetch(reinterpret_cast<const void*>(
            reinterpret_cast<std::uintptr_t>(labels_) + at * sizeof(std::int32_t)));
        __builtin_prefetch(reinterpret_cast<const void*>(
            reinterpret_cast<std::uintptr_t>(image_) + at * sizeof(T)));
        if (mask_) __builtin_prefetch(reinterpret_cast<const void*>(
            reinterpret_cast<std::uintptr_t>(mask_) + at));
      }
    };
    while (!queue.empty()) {
      if (++sinceCheck == kBatch) {
        stop_.checkpoint(cursor.ownerThread, work);
        sinceCheck = 0;
      }
      const auto taken = queue.pop();
      if (const auto* ahead = queue.peek(kAhead)) fetch(ahead->index);
      const std::int32_t label = taken.entry.label;
      std::uint16_t chain = 0;
      if constexpr (kNoting) {
        contention->take(taken.entry.chain, taken.bucket);
        chain = contention->current();
      }
      walker.forEach(taken.entry.index, [&](std::size_t q) {
        if ((mask_ && !mask_[q]) || (units && units[q] != unit)) return;
        const std::int32_t other = labels_[q];
        if (other == 0) {
          labels_[q] = label;
          if constexpr (kNoting) contention->labelled(q);
          queue.push(ranks(image_[q]), {static_cast<Index>(q), label, chain});
        } else if constexpr (kNoting) {
          contention->meets(q, other, label);
        }
      });
    }
  }

  // Floods apart, on the pool's threads, the parts of the image that no
  // flood crosses; false (nothing done) where the image has one such part
  // or NaN (MarkerFloodUnits.h).
  bool runInUnits(unsigned threads, const Cancellation& cancellation,
                  const std::optional<ValueRanks<T>>& ranks);

  // A marker and a unit it floods into.
  struct UnitTouch {
    std::size_t marker;
    std::int32_t unit;
  };
  std::vector<std::int32_t> unitsLargestFirst(const std::int32_t* units, std::size_t numUnits,
                                              const std::vector<std::size_t>& starts) const;
  // The units' floods that check their ties after (MarkerFloodUnits.h).
  bool floodUnitsCheckingTies(unsigned threads, const std::int32_t* units, std::size_t numUnits,
                              const std::vector<UnitTouch>& touches,
                              const std::vector<std::size_t>& markers, const ValueRanks<T>& ranks);

  // With the watershed line: flags the ranks of two markers or more, whose
  // order in the heap can change a label, and counts their markers.
  std::size_t markTies(std::vector<std::size_t>& markerRanks, std::size_t numRanks,
                       std::vector<unsigned char>& tied) const {
    std::sort(markerRanks.begin(), markerRanks.end());
    tied.assign(numRanks, 0);
    std::size_t count = 0;
    for (std::size_t begin = 0; begin < markerRanks.size();) {
      std::size_t end = begin + 1;
      while (end < markerRanks.size() && markerRanks[end] == markerRanks[begin]) ++end;
      if (end - begin > 1) {
        tied[markerRanks[begin]] = 1;
        count += end - begin;
      }
      begin = end;
    }
    return count;
  }

  void floodThroughBuckets(std::vector<FloodItem> waiting, const ValueRanks<T>& ranks) {
    std::sort(waiting.begin(), waiting.end(), floodsBefore);
    BucketQueue<SourcedPixel> queue(ranks.numRanks());
    for (const FloodItem& item : waiting)
      queue.push(ranks(image_[item.index]), {item.index, item.source});
    const auto pushToBuckets = [this, &queue, &ranks](const FloodItem& item) {
      queue.push(ranks(image_[item.index]), {item.index, item.source});
    };
    while (!queue.empty()) {
      const SourcedPixel entry = queue.pop().entry;
      take(cursor_, FloodItem{0, 0, entry.index, entry.source}, pushToBuckets);
    }
  }

  // The work on a pixel taken out of the queue. With units, a marker (its
  // own source, and never written) puts in only its neighbours of unit
  // `unit`: the other units' floods are another thread's.
  template <class Push>
  void take(FloodCursor& cursor, const FloodItem& item, const Push& push,
            const std::int32_t* units = nullptr, std::int32_t unit = 0) {
    stop_.checkpoint(cursor.ownerThread, cursor.walker.numOffsets() + 1);
    const std::size_t p = item.index;
    const bool marker = p == item.source;
    if (labelsAsTaken_) {
      if (labels_[p] != 0 && !marker) return;
      if (watershedLine_ && joinsTwoLabels(cursor.walker, p)) return;
      if (!marker) labels_[p] = labels_[item.source];
    }
    const std::int32_t label = labels_[p];
    const bool withinUnit = marker && units != nullptr;
    cursor.walker.forEach(p, [&](std::size_t q) {
      if (withinUnit && units[q] != unit) return;
      if ((mask_ && !mask_[q]) || labels_[q] != 0) return;
      double value = static_cast<double>(image_[q]);
      if (compactness_ > 0)
        value += compactness_ * distance(q, item.source);
      else if (!watershedLine_)
        labels_[q] = label;
      push(FloodItem{value, ++cursor.age, q, item.source});
    });
  }

  // Whether p lies on the watershed line: out of the mask already, or its
  // neighbours in the mask carry two labels (the first nonzero one and a
  // later other one); then out of the mask.
  bool joinsTwoLabels(NeighborWalker& walker, std::size_t p) {
    if (mask_ && !mask_[p]) return true;
    std::int32_t first = 0;
    bool joins = false;
    walker.forEachUntil(p, [&](std::size_t q) {
      if (mask_ && !mask_[q]) return false;
      if (first == 0) {
        first = labels_[q];
        return false;
      }
      joins = labels_[q] != 0 && labels_[q] != first;
      return joins;
    });
    if (joins && mask_) mask_[p] = 0;
    return joins;
  }

  double distance(std::size_t a, std::size_t b) const {
    double sum = 0;
    for (std::size_t size : sizes_) {
      const double d = static_cast<double>(a % size) - static_cast<double>(b % size);
      sum += d * d;
      a /= size;
      b /= size;
    }
    return std::sqrt(sum);
  }

  const T* image_;
  std::int32_t* labels_;
  unsigned char* mask_;
  std::vector<std::size_t> sizes_;
  std::vector<Neighborhood::Offsets> offsets_;
  std::size_t numPixels_ = 1;
  FloodCursor cursor_;
  double compactness_;
  bool watershedLine_;
  bool labelsAsTaken_;
  MarkerTies ties_;
  StopCheck& stop_;
};

}  // namespace zvneighborhood::ops

#endif
