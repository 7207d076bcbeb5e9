#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_PEERHEAP_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_PEERHEAP_H

// The binary heap of a flooding, taking out equal items (the markers, all of
// age 0 and often of one value) in the very order of scikit-image's heap:
// an item put in rises while it is strictly before its parent; the last
// item replaces the one taken out at the top and sinks towards the child
// strictly before it, the left one when both children tie. Any other heap
// would pop the same values and ages, but tie markers otherwise, and the
// labels of a plateau between markers follow that order.

#include <cstddef>
#include <vector>

#include "src/ops/regions/watershed/FloodItem.h"

namespace zvneighborhood::ops {

class PeerHeap {
 public:
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  void push(const FloodItem& item) {
    std::size_t child = items_.size();
    items_.push_back(item);
    while (child > 0) {
      const std::size_t parent = (child - 1) / 2;
      if (!floodsBefore(item, items_[parent])) break;
      items_[child] = items_[parent];
      child = parent;
    }
    items_[child] = item;
  }

  FloodItem pop() {
    const FloodItem top = items_[0];
    const FloodItem last = items_.back();
    items_.pop_back();
    const std::size_t count = items_.size();
    if (count == 0) return top;
    std::size_t i = 0;
    for (;;) {
      const std::size_t left = 2 * i + 1;
      if (left >= count) break;
      const bool leftFirst = floodsBefore(items_[left], last);
      const FloodItem& best = leftFirst ? items_[left] : last;
      const bool rightFirst = (left + 1 < count) & floodsBefore(items_[left + 1 < count ? left + 1 : left], best);
      const std::size_t smallest = rightFirst ? left + 1 : (leftFirst ? left : i);
      if (smallest == i) break;
      items_[i] = items_[smallest];
      i = smallest;
    }
    items_[i] = last;
    return top;
  }

  // Takes every item out, in no order.
  std::vector<FloodItem> release() { return std::move(items_); }

 private:
  std::vector<FloodItem> items_;
};

}  // namespace zvneighborhood::ops

#endif
