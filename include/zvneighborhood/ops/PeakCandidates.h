#ifndef ZVNEIGHBORHOOD_OPS_PEAKCANDIDATES_H
#define ZVNEIGHBORHOOD_OPS_PEAKCANDIDATES_H

/// \file
/// \ingroup operations
/// The pixels that may be peaks: equal to the maximum of their window, over
/// the whole image or over their own label only, as scikit-image 0.19's
/// peak_local_max selects them before its threshold and its thinning.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// What the candidate searches take beside the images. Dimensions are
/// column-major, as the views' sizes.
struct PeakWindow {
  /// The window's offsets from its pixel, offsets.size() / numDims of them,
  /// numDims each, in any order. peakCandidates reads none.
  std::vector<std::int64_t> offsets;
  /// Per dimension, the pixels at either end that are never candidates.
  std::vector<std::size_t> borderWidths;
  /// Whether labelPeakCandidates takes every labelled pixel, as
  /// scikit-image does for a footprint of one element, true or false.
  bool everyPixel = false;
  /// Pixels whose value, as a double, lies below floor (or that compare
  /// false with it: NaN) are left out of the result, though they still
  /// count for flatness: the caller's threshold, which it applies exactly
  /// to what remains.
  double floor = -std::numeric_limits<double>::infinity();
  /// Whether the pixels equal to floor are left out too (the caller's
  /// threshold is then strict and exact as a double for the image's type).
  bool aboveFloorOnly = false;
  /// Whether a pixel of value, as a double, passes the floor.
  bool admits(double value) const { return aboveFloorOnly ? value > floor : value >= floor; }
  /// 0 for one worker per core.
  unsigned threads = 1;
};

/// \ingroup operations
/// labelPeakCandidates' result.
struct LabelPeakCandidates {
  /// Linear indices, ascending.
  std::vector<std::size_t> pixels;
  /// Whether any pixel outside the border widths has a positive label.
  bool labelled = false;
};

/// \name Peak candidates
///@{

/// The linear indices, ascending, of the pixels of image equal to maximum
/// (the image's maximum filter over the window, framed by the constant 0)
/// outside the border widths; none when every pixel of the image equals
/// maximum (a flat image has no peak). NaN equals nothing. Both contiguous,
/// of one type and one size. Memory: the indices.
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::size_t> peakCandidates(
    const ConstImageView& image, const ConstImageView& maximum, const PeakWindow& window,
    const Cancellation& cancellation = {});

/// peakCandidates' result for the window that is a box of boxSizes pixels
/// (per dimension, size / 2 of them below the pixel, as scipy centres a
/// footprint; window.offsets is not read), without the maximum: the image
/// is cut into blocks that lie inside the window of each of their pixels
/// (along each dimension the box's shorter reach plus one wide), so that
/// only a pixel equal to its block's maximum can equal its window's; those
/// the floor admits are checked against their face neighbours, then against
/// the maxima of the blocks their window meets, reading a block's pixels
/// only where its maximum exceeds the pixel and the window holds part of
/// it. About two comparisons per pixel, whatever the box's size. Nothing
/// (std::nullopt) where that cannot decide: an image holding NaN (the
/// maximum filter's NaN is its own), or one where no pixel of the blocks
/// the floor admits is seen below its window's maximum (the image may be
/// flat, which needs every pixel's window); the caller then takes
/// peakCandidates. Threads by slabs; the result does not depend on them.
/// A floorRule, when given, sets the floor between the passes (on the
/// calling thread, not for an image holding NaN) from a pixel of the
/// image's lowest value and one of its highest, which spares its caller a
/// pass for a threshold relative to them. Memory: one value per block, and
/// the indices.
using PeakFloorRule =
    std::function<void(std::size_t lowestPixel, std::size_t highestPixel, PeakWindow& window)>;
ZVNEIGHBORHOOD_OPS_EXPORT std::optional<std::vector<std::size_t>> boxPeakCandidates(
    const ConstImageView& image, const std::vector<std::size_t>& boxSizes,
    const PeakWindow& window, const Cancellation& cancellation = {},
    const PeakFloorRule& floorRule = {});

/// The candidates within labels (an integer or bool image of the image's size;
/// 0 and below: no object), in one pass over all of them: a label's object
/// is its pixels outside the border widths, framed by their bounding box;
/// a pixel of it is a candidate when it equals the maximum of its window
/// where the window's pixels of the same object count with their values,
/// its pixels inside the box of another label or of none with the type's
/// lowest value, and those outside the box with 0, NaN ranking above every
/// number. An object all of whose pixels would be candidates is flat: its
/// candidates are instead its pixels that no cross (the centre and its
/// 2 * numDims nearest neighbours) of the object's pixels inside the box
/// covers. An object of one pixel's box, and with everyPixel every pixel,
/// is a candidate. The pixels of other labels inside a box are
/// never candidates of that box's label. Threads by slabs; the result does
/// not depend on them. Memory: a bounding box per label, and 4 bytes per
/// pixel unless the labels are of 32 bits and numbered densely.
ZVNEIGHBORHOOD_OPS_EXPORT LabelPeakCandidates labelPeakCandidates(
    const ConstImageView& image, const ConstImageView& labels, const PeakWindow& window,
    const Cancellation& cancellation = {});
///@}

}  // namespace zvneighborhood::ops

#endif
