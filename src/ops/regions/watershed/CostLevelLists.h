#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_COSTLEVELLISTS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_COSTLEVELLISTS_H

// The queue of the image foresting transform: a doubly linked list of pixels
// per cost level, threaded through two arrays of the image's size, so that a
// pixel moves to a lower level in constant time wherever it sits in its
// list. Pixels enter at a list's head or tail and leave from the head of the
// lowest list that holds any; the transform's costs never fall below the
// level being served, so the search for that list only moves up. Index is
// the pixels' index type: 32 bits halve the links' memory traffic.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace zvneighborhood::ops {

template <class Index>
class CostLevelLists {
 public:
  static constexpr Index kNone = std::numeric_limits<Index>::max();

  CostLevelLists(std::size_t numPixels, std::size_t numLevels)
      : next_(numPixels, kNone), prev_(numPixels, kNone), heads_(numLevels, kNone),
        tails_(numLevels, kNone) {}

  void pushHead(std::size_t level, Index p) {
    prev_[p] = kNone;
    next_[p] = heads_[level];
    if (heads_[level] == kNone)
      tails_[level] = p;
    else
      prev_[heads_[level]] = p;
    heads_[level] = p;
  }

  void pushTail(std::size_t level, Index p) {
    next_[p] = kNone;
    prev_[p] = tails_[level];
    if (tails_[level] == kNone)
      heads_[level] = p;
    else
      next_[tails_[level]] = p;
    tails_[level] = p;
  }

  // Takes p out of the list of the given level, p alone in it included.
  void unlink(std::size_t level, Index p) {
    if (prev_[p] == kNone)
      heads_[level] = next_[p];
    else
      next_[prev_[p]] = next_[p];
    if (next_[p] == kNone)
      tails_[level] = prev_[p];
    else
      prev_[next_[p]] = prev_[p];
  }

  // The head of the lowest list that holds a pixel, taken out of it, with
  // its level; kNone once every list is empty.
  Index popLowest(std::size_t& level) {
    while (level_ < heads_.size() && heads_[level_] == kNone) ++level_;
    if (level_ == heads_.size()) return kNone;
    level = level_;
    const Index p = heads_[level_];
    unlink(level_, p);
    return p;
  }

 private:
  std::vector<Index> next_;
  std::vector<Index> prev_;
  std::vector<Index> heads_;
  std::vector<Index> tails_;
  std::size_t level_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
