#ifndef ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERMEDIATEIMAGE_H
#define ZVNEIGHBORHOOD_SRC_OPS_LOCAL_INTERMEDIATEIMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// The intermediate image of a composition (an opening's erosion, a top-hat's
// opening), column-major and contiguous, its elements left unset. Its memory
// comes from blocks the process keeps between calls, so that a composition
// called again touches pages already mapped rather than fresh ones; a block
// goes back when the image ends. Blocks past kKeptBytes in all are freed.
// Thread-safe: concurrent compositions take distinct blocks.
class IntermediateImage {
 public:
  IntermediateImage(ElementType type, const std::vector<std::size_t>& sizes);
  ~IntermediateImage();
  IntermediateImage(const IntermediateImage&) = delete;
  IntermediateImage& operator=(const IntermediateImage&) = delete;

  ImageView view() const;

  static constexpr std::size_t kKeptBytes = std::size_t{128} << 20;

  // A block of whole 8-byte words, so that every element type is aligned.
  struct Block {
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t numWords = 0;
  };

 private:
  ElementType type_;
  std::vector<std::size_t> sizes_;
  Block block_;
};

}  // namespace zvneighborhood::ops

#endif
