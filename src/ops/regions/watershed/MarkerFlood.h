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
// The queue is PeerHeap, whose ties among markers are scikit-image's; for
// 8- and 16-bit images without compactness the flood moves to a
// BucketQueue as soon as no two markers left share a value: from then on
// (value, age) orders every item strictly, so both queues pop alike.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/walk/NeighborWalker.h"
#include "src/ops/regions/watershed/BucketQueue.h"
#include "src/ops/regions/watershed/PeerHeap.h"

namespace zvneighborhood::ops {

template <class T>
class MarkerFlood {
  static constexpr bool kBucketed = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                    sizeof(T) <= 2;

 public:
  // mask: nullptr (every pixel), or one byte per pixel, cleared along the
  // watershed line when there is one.
  MarkerFlood(const T* image, std::int32_t* labels, unsigned char* mask,
              const std::vector<std::size_t>& sizes,
              const std::vector<Neighborhood::Offsets>& offsets, double compactness,
              bool watershedLine, MarkerTies ties, StopCheck& stop)
      : image_(image), labels_(labels), mask_(mask), sizes_(sizes), walker_(offsets, sizes),
        compactness_(compactness), watershedLine_(watershedLine),
        labelsAsTaken_(compactness > 0 || watershedLine), ties_(ties), stop_(stop) {
    for (std::size_t size : sizes) numPixels_ *= size;
  }

  void run() {
    PeerHeap heap;
    std::vector<std::size_t> markersPerBucket;
    std::size_t tiedBuckets = 0;
    const bool bucketed = kBucketed && compactness_ <= 0;
    if (bucketed) markersPerBucket.assign(kNumBuckets, 0);
    // In raster order, markers of one value take ages 0, 1, ... by position.
    const bool raster = ties_ == MarkerTies::raster;
    for (std::size_t p = 0; p < numPixels_; ++p) {
      if (labels_[p] == 0) continue;
      if (mask_ && !mask_[p]) {
        labels_[p] = 0;
        continue;
      }
      heap.push(FloodItem{static_cast<double>(image_[p]), raster ? age_++ : 0, p, p});
      if (bucketed && ++markersPerBucket[bucketOf(image_[p])] == 2) ++tiedBuckets;
    }
    if (raster) tiedBuckets = 0;
    const auto pushToHeap = [&heap](const FloodItem& item) { heap.push(item); };
    while (!heap.empty() && (!bucketed || tiedBuckets > 0)) {
      const FloodItem item = heap.pop();
      if (bucketed && !raster && item.age == 0 &&
          --markersPerBucket[bucketOf(image_[item.index])] == 1)
        --tiedBuckets;
      take(item, pushToHeap);
    }
    if (heap.empty()) return;
    if constexpr (kBucketed) floodThroughBuckets(heap.release());
  }

 private:
  static constexpr std::size_t kNumBuckets = std::size_t{1} << (kBucketed ? 8 * sizeof(T) : 0);

  static std::size_t bucketOf(T value) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(value) -
                                    static_cast<std::int64_t>(std::numeric_limits<T>::min()));
  }

  void floodThroughBuckets(std::vector<FloodItem> waiting) {
    std::sort(waiting.begin(), waiting.end(), floodsBefore);
    BucketQueue queue(kNumBuckets);
    for (const FloodItem& item : waiting)
      queue.push(bucketOf(image_[item.index]), {item.index, item.source});
    const auto pushToBuckets = [this, &queue](const FloodItem& item) {
      queue.push(bucketOf(image_[item.index]), {item.index, item.source});
    };
    while (!queue.empty()) {
      std::size_t bucket = 0;
      const BucketQueue::Entry entry = queue.pop(bucket);
      take(FloodItem{0, 0, entry.index, entry.source}, pushToBuckets);
    }
  }

  // The work on a pixel taken out of the queue.
  template <class Push>
  void take(const FloodItem& item, const Push& push) {
    stop_.checkpoint(walker_.numOffsets() + 1);
    const std::size_t p = item.index;
    if (labelsAsTaken_) {
      if (labels_[p] != 0 && p != item.source) return;
      if (watershedLine_ && joinsTwoLabels(p)) return;
      labels_[p] = labels_[item.source];
    }
    const std::int32_t label = labels_[p];
    walker_.forEach(p, [&](std::size_t q) {
      if ((mask_ && !mask_[q]) || labels_[q] != 0) return;
      double value = static_cast<double>(image_[q]);
      if (compactness_ > 0)
        value += compactness_ * distance(q, item.source);
      else if (!watershedLine_)
        labels_[q] = label;
      push(FloodItem{value, ++age_, q, item.source});
    });
  }

  // Whether p lies on the watershed line: out of the mask already, or its
  // neighbours in the mask carry two labels (the first nonzero one and a
  // later other one); then out of the mask.
  bool joinsTwoLabels(std::size_t p) {
    if (mask_ && !mask_[p]) return true;
    std::int32_t first = 0;
    bool joins = false;
    walker_.forEachUntil(p, [&](std::size_t q) {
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
  std::size_t numPixels_ = 1;
  NeighborWalker walker_;
  double compactness_;
  bool watershedLine_;
  bool labelsAsTaken_;
  MarkerTies ties_;
  std::uint64_t age_ = 0;
  StopCheck& stop_;
};

}  // namespace zvneighborhood::ops

#endif
