#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_INTERMEDIATEIMAGE_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_INTERMEDIATEIMAGE_H

#include <cstddef>
#include <vector>

#include "src/ops/engine/ReusedMemory.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// The intermediate image of a composition (an opening's erosion, a top-hat's
// opening), column-major and contiguous, its elements left unset, in memory
// the process reuses between calls (ReusedMemory).
class IntermediateImage {
 public:
  IntermediateImage(ElementType type, const std::vector<std::size_t>& sizes);

  ImageView view() const;

 private:
  ElementType type_;
  std::vector<std::size_t> sizes_;
  ReusedMemory memory_;
};

}  // namespace zvneighborhood::ops

#endif
