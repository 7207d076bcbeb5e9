#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_BUCKETQUEUE_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_BUCKETQUEUE_H

// A priority queue of pixels over integer priorities 0 to numBuckets - 1: a
// first-in first-out list per priority, so that items of one priority leave
// in the order they came (their age order), and a two-level bitmap of the
// lists that hold items, so that the lowest is found in a few word scans.
// Each push and pop takes constant time. Entry: what a pixel waits with
// (its index, and what else its flooding needs back).
//
// A list is a chain of small chunks from one pool: entries are written and
// read in sequence, a drained chunk goes back to the pool at once, and no
// list is ever copied to grow. The bitmap changes only when a list turns
// empty or not.

#include <cstddef>
#include <cstdint>
#include <memory>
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
      : lists_(numBuckets), words_((numBuckets + 63) / 64, 0),
        summary_((words_.size() + 63) / 64, 0) {}

  bool empty() const { return size_ == 0; }

  void push(std::size_t bucket, const Entry& entry) {
    List& list = lists_[bucket];
    if (list.tail == nullptr) {
      list.head = list.tail = takeChunk();
      list.read = list.write = 0;
      words_[bucket / 64] |= std::uint64_t{1} << (bucket % 64);
      summary_[bucket / 4096] |= std::uint64_t{1} << (bucket / 64 % 64);
      if (bucket / 4096 < floor_) floor_ = bucket / 4096;
    } else if (list.write == kChunk) {
      Chunk* next = takeChunk();
      list.tail->next = next;
      list.tail = next;
      list.write = 0;
    }
    list.tail->entries[list.write++] = entry;
    ++size_;
  }

  // The entry `ahead` places behind the oldest of the list popped last,
  // when it is in that list's first chunk (nullptr otherwise): to prefetch
  // what taking it out will read.
  const Entry* peek(std::size_t ahead) const {
    const List& list = lists_[last_];
    if (list.head == nullptr || list.read + ahead >= kChunk) return nullptr;
    if (list.head == list.tail && list.read + ahead >= list.write) return nullptr;
    return &list.head->entries[list.read + ahead];
  }

  // The oldest entry of the lowest priority.
  Taken pop() {
    const std::size_t bucket = lowest();
    last_ = bucket;
    List& list = lists_[bucket];
    const Entry entry = list.head->entries[list.read++];
    --size_;
    if (list.head == list.tail && list.read == list.write) {
      giveChunk(list.head);
      list.head = list.tail = nullptr;
      words_[bucket / 64] &= ~(std::uint64_t{1} << (bucket % 64));
      if (words_[bucket / 64] == 0)
        summary_[bucket / 4096] &= ~(std::uint64_t{1} << (bucket / 64 % 64));
    } else if (list.read == kChunk) {
      Chunk* drained = list.head;
      list.head = drained->next;
      list.read = 0;
      giveChunk(drained);
    }
    return {bucket, entry};
  }

 private:
  // Small, as every list that holds an entry holds a chunk: 65536 lists of
  // 16-byte entries at once take 32 MiB.
  static constexpr std::size_t kChunk = 32;

  struct Chunk {
    Entry entries[kChunk];
    Chunk* next = nullptr;
  };

  struct List {
    Chunk* head = nullptr;
    Chunk* tail = nullptr;
    std::size_t read = 0;   // in head
    std::size_t write = 0;  // in tail
  };

  Chunk* takeChunk() {
    if (spare_ == nullptr) {
      owned_.push_back(std::make_unique<Chunk>());
      return owned_.back().get();
    }
    Chunk* chunk = spare_;
    spare_ = chunk->next;
    chunk->next = nullptr;
    return chunk;
  }

  void giveChunk(Chunk* chunk) {
    chunk->next = spare_;
    spare_ = chunk;
  }

  // Scans the summary from floor_, below which every word is empty.
  std::size_t lowest() {
    std::size_t s = floor_;
    while (summary_[s] == 0) ++s;
    floor_ = s;
    const std::size_t word = s * 64 + static_cast<std::size_t>(__builtin_ctzll(summary_[s]));
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(words_[word]));
  }

  std::vector<List> lists_;
  std::vector<std::uint64_t> words_;
  std::vector<std::uint64_t> summary_;
  std::vector<std::unique_ptr<Chunk>> owned_;
  Chunk* spare_ = nullptr;
  std::size_t size_ = 0;
  std::size_t floor_ = 0;
  std::size_t last_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
