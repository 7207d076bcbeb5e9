#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_REUSEDMEMORY_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_REUSEDMEMORY_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zvneighborhood::ops {

// A call's large scratch memory (a composition's intermediate image, a
// labelling's forest), its contents left unset. It comes from blocks the
// process keeps between calls, so that a call made again touches pages
// already mapped rather than fresh ones, which the kernel faults in and
// zeroes; a block goes back when this object ends. Blocks past kKeptBytes
// in all are freed. Thread-safe: concurrent calls take distinct blocks.
class ReusedMemory {
 public:
  ReusedMemory() = default;
  explicit ReusedMemory(std::size_t bytes);
  ~ReusedMemory();
  ReusedMemory(ReusedMemory&& other) noexcept;
  ReusedMemory& operator=(ReusedMemory&& other) noexcept;

  // Aligned for every element type; null for none taken.
  void* data() const { return block_.words.get(); }

  static constexpr std::size_t kKeptBytes = std::size_t{128} << 20;

  // A block of whole 8-byte words, so that every element type is aligned.
  struct Block {
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t numWords = 0;
  };

 private:
  Block block_;
};

}  // namespace zvneighborhood::ops

#endif
