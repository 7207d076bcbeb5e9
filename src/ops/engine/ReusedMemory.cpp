#include "src/ops/engine/ReusedMemory.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace zvneighborhood::ops {
namespace {

// The blocks no ReusedMemory holds now, the largest last.
struct KeptBlocks {
  std::mutex lock;
  std::vector<ReusedMemory::Block> blocks;
  std::size_t bytes = 0;
};

KeptBlocks& keptBlocks() {
  static KeptBlocks kept;
  return kept;
}

// The smallest kept block of at least numWords words, else the largest
// (which the caller replaces), else none.
ReusedMemory::Block takeBlock(std::size_t numWords) {
  KeptBlocks& kept = keptBlocks();
  const std::lock_guard<std::mutex> held(kept.lock);
  if (kept.blocks.empty()) return {};
  auto chosen = std::find_if(kept.blocks.begin(), kept.blocks.end(),
                             [&](const ReusedMemory::Block& b) { return b.numWords >= numWords; });
  if (chosen == kept.blocks.end()) --chosen;
  ReusedMemory::Block block = std::move(*chosen);
  kept.blocks.erase(chosen);
  kept.bytes -= block.numWords * sizeof(std::uint64_t);
  return block;
}

void giveBack(ReusedMemory::Block block) {
  const std::size_t bytes = block.numWords * sizeof(std::uint64_t);
  if (bytes == 0 || bytes > ReusedMemory::kKeptBytes) return;
  KeptBlocks& kept = keptBlocks();
  const std::lock_guard<std::mutex> held(kept.lock);
  // Room for it by dropping the smallest blocks kept.
  while (!kept.blocks.empty() && kept.bytes + bytes > ReusedMemory::kKeptBytes) {
    kept.bytes -= kept.blocks.front().numWords * sizeof(std::uint64_t);
    kept.blocks.erase(kept.blocks.begin());
  }
  const auto at = std::find_if(kept.blocks.begin(), kept.blocks.end(),
                               [&](const ReusedMemory::Block& b) { return b.numWords > block.numWords; });
  kept.blocks.insert(at, std::move(block));
  kept.bytes += bytes;
}

}  // namespace

ReusedMemory::ReusedMemory(std::size_t bytes) {
  const std::size_t numWords =
      std::max<std::size_t>((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 1);
  block_ = takeBlock(numWords);
  if (block_.numWords < numWords) {
    block_.words.reset();  // before the new block, so that both never coexist
    block_.words.reset(new std::uint64_t[numWords]);
    block_.numWords = numWords;
  }
}

ReusedMemory::~ReusedMemory() { giveBack(std::move(block_)); }

ReusedMemory::ReusedMemory(ReusedMemory&& other) noexcept : block_(std::move(other.block_)) {
  other.block_.numWords = 0;
}

ReusedMemory& ReusedMemory::operator=(ReusedMemory&& other) noexcept {
  if (this != &other) {
    giveBack(std::move(block_));
    block_ = std::move(other.block_);
    other.block_.numWords = 0;
  }
  return *this;
}

}  // namespace zvneighborhood::ops
