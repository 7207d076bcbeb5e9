#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_BUCKETQUEUE_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_BUCKETQUEUE_H

// A priority queue of pixels over integer priorities 0 to numBuckets - 1: a
// first-in first-out list per priority, so that items of one priority leave
// in the order they came (their age order), and a two-level bitmap of the
// lists that hold items, so that the lowest is found in a few word scans.
// Each push and pop takes constant time. Entry: what a pixel waits with
// (its index, and what else its flooding needs back).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvneighborhood::ops {

template <class Entry>
class BucketQueue {
 public:
  // An entry out of the queue, and its priority.
  struct Taken {
    std::size_t bucket;
    Entry entry;
  };

  explicit BucketQueue(std::size_t numBuckets)
      : buckets_(numBuckets), heads_(numBuckets, 0), words_((numBuckets + 63) / 64, 0),
        summary_((words_.size() + 63) / 64, 0) {}

  bool empty() const { return size_ == 0; }

  void push(std::size_t bucket, const Entry& entry) {
    buckets_[bucket].push_back(entry);
    ++size_;
    words_[bucket / 64] |= std::uint64_t{1} << (bucket % 64);
    summary_[bucket / 4096] |= std::uint64_t{1} << (bucket / 64 % 64);
    if (bucket / 4096 < floor_) floor_ = bucket / 4096;
  }

  // The oldest entry of the lowest priority.
  Taken pop() {
    const std::size_t bucket = lowest();
    std::vector<Entry>& list = buckets_[bucket];
    const Entry entry = list[heads_[bucket]++];
    --size_;
    if (heads_[bucket] == list.size()) {
      list.clear();
      heads_[bucket] = 0;
      words_[bucket / 64] &= ~(std::uint64_t{1} << (bucket % 64));
      if (words_[bucket / 64] == 0)
        summary_[bucket / 4096] &= ~(std::uint64_t{1} << (bucket / 64 % 64));
    }
    return {bucket, entry};
  }

 private:
  // Scans the summary from floor_, below which every word is empty.
  std::size_t lowest() {
    std::size_t s = floor_;
    while (summary_[s] == 0) ++s;
    floor_ = s;
    const std::size_t word = s * 64 + static_cast<std::size_t>(__builtin_ctzll(summary_[s]));
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(words_[word]));
  }

  std::vector<std::vector<Entry>> buckets_;
  std::vector<std::size_t> heads_;
  std::vector<std::uint64_t> words_;
  std::vector<std::uint64_t> summary_;
  std::size_t size_ = 0;
  std::size_t floor_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
