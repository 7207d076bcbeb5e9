#include "src/ops/local/IntermediateImage.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace zvneighborhood::ops {
namespace {

// The blocks no intermediate image holds now, the largest last.
struct KeptBlocks {
  std::mutex lock;
  std::vector<IntermediateImage::Block> blocks;
  std::size_t bytes = 0;
};

KeptBlocks& keptBlocks() {
  static KeptBlocks kept;
  return kept;
}

std::size_t wordsFor(ElementType type, const std::vector<std::size_t>& sizes) {
  std::size_t bytes = elementSize(type);
  for (std::size_t size : sizes) bytes *= size;
  return (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

// The smallest kept block of at least numWords words, else the largest
// (which the caller replaces), else none.
IntermediateImage::Block takeBlock(std::size_t numWords) {
  KeptBlocks& kept = keptBlocks();
  const std::lock_guard<std::mutex> held(kept.lock);
  if (kept.blocks.empty()) return {};
  auto chosen = std::find_if(kept.blocks.begin(), kept.blocks.end(),
                             [&](const IntermediateImage::Block& b) { return b.numWords >= numWords; });
  if (chosen == kept.blocks.end()) --chosen;
  IntermediateImage::Block block = std::move(*chosen);
  kept.blocks.erase(chosen);
  kept.bytes -= block.numWords * sizeof(std::uint64_t);
  return block;
}

void giveBack(IntermediateImage::Block block) {
  const std::size_t bytes = block.numWords * sizeof(std::uint64_t);
  if (bytes == 0 || bytes > IntermediateImage::kKeptBytes) return;
  KeptBlocks& kept = keptBlocks();
  const std::lock_guard<std::mutex> held(kept.lock);
  // Room for it by dropping the smallest blocks kept.
  while (!kept.blocks.empty() && kept.bytes + bytes > IntermediateImage::kKeptBytes) {
    kept.bytes -= kept.blocks.front().numWords * sizeof(std::uint64_t);
    kept.blocks.erase(kept.blocks.begin());
  }
  const auto at = std::find_if(kept.blocks.begin(), kept.blocks.end(),
                               [&](const IntermediateImage::Block& b) { return b.numWords > block.numWords; });
  kept.blocks.insert(at, std::move(block));
  kept.bytes += bytes;
}

}  // namespace

IntermediateImage::IntermediateImage(ElementType type, const std::vector<std::size_t>& sizes)
    : type_(type), sizes_(sizes) {
  const std::size_t numWords = std::max<std::size_t>(wordsFor(type, sizes), 1);
  block_ = takeBlock(numWords);
  if (block_.numWords < numWords) {
    block_.words.reset();  // before the new block, so that both never coexist
    block_.words.reset(new std::uint64_t[numWords]);
    block_.numWords = numWords;
  }
}

IntermediateImage::~IntermediateImage() { giveBack(std::move(block_)); }

ImageView IntermediateImage::view() const { return ImageView(block_.words.get(), type_, sizes_); }

}  // namespace zvneighborhood::ops
