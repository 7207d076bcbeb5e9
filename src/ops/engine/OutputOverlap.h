#ifndef ZVNEIGHBORHOOD_SRC_OPS_ENGINE_OUTPUTOVERLAP_H
#define ZVNEIGHBORHOOD_SRC_OPS_ENGINE_OUTPUTOVERLAP_H

#include "src/ops/engine/Arguments.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Every element of from into the element of to at the same subscripts; the
// two views share sizes and element type, and no memory.
void copyElements(const ConstImageView& from, const ImageView& to);

// The one rule for an output that may share memory with the input it is
// computed from: write(target) fills target, which is output itself when
// the two do not overlap, else a temporary image of the output's type and
// sizes that is then copied into output. The input is read whole before
// the output changes, whatever the two layouts.
template <class Write>
void writeAvoidingOverlap(const ConstImageView& input, const ImageView& output, Write&& write) {
  if (!overlaps(input, output)) {
    write(output);
    return;
  }
  Image result(output.type(), output.sizes());
  write(result.view());
  copyElements(result.view(), output);
}

}  // namespace zvneighborhood::ops

#endif
