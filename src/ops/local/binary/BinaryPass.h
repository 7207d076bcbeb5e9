#ifndef ZVNEIGHBORHOOD_SRC_OPS_BINARY_BINARYPASS_H
#define ZVNEIGHBORHOOD_SRC_OPS_BINARY_BINARYPASS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// A pixel as its row (numbered over dimensions 1 and up) and its
// dimension-0 coordinate: a repeat steps to its neighbors without division.
struct RowPixel {
  std::size_t row;
  std::size_t x;
};

// One pass of binary erosion or dilation between bool images that the
// operation owns (contiguous, column-major, of one set of sizes), and the
// repeats of that pass.
class BinaryPass {
 public:
  // mask, when not null, is a bool image of the same sizes; it must outlive
  // the pass.
  BinaryPass(const Footprint& footprint, bool dilation, bool borderValue, const Image* mask,
             unsigned threads, const Cancellation& cancellation);

  // out = one pass over in. in holds bool or uint8 (nonzero is true) and
  // out one byte per pixel, both column-major without gaps and distinct.
  void apply(const ConstImageView& in, const ImageView& out) const;
  void apply(const Image& in, Image& out) const { apply(in.view(), out.view()); }

  // Whether the footprint holds its centre: then a pass only ever clears
  // (erosion) or sets (dilation) pixels, and a repeat can only change the
  // pixels around those the pass before it changed.
  bool holdsCentre() const { return holdsCentre_; }
  bool hasMask() const { return mask_ != nullptr; }

  // Repeats the pass on image in place, passes times (negative: until
  // nothing changes), starting from the pixels the last full pass changed.
  // Needs holdsCentre().
  void repeatFromChanges(Image& image, std::vector<RowPixel> changed, long passes) const;

  // Repeats the pass on image in place until nothing changes (the image a
  // full pass made): raster sweeps, then the changed-pixel repeats from what
  // they changed last. Needs holdsCentre().
  void repeatUntilUnchanged(Image& image) const;

 private:
  // Pixel x reads x + e over the offsets e of this footprint: the given one
  // for erosion, the reflected one for dilation.
  Footprint reading_;
  bool dilation_;
  bool borderValue_;
  const Image* mask_;
  unsigned threads_;
  Cancellation cancellation_;
  bool holdsCentre_;
};

// The pixels where a and b (bool images of the same sizes) differ, and
// whether there are none.
std::vector<RowPixel> differingPixels(const ConstImageView& a, const ConstImageView& b);
bool sameTruth(const Image& a, const Image& b);

}  // namespace zvneighborhood::ops

#endif
