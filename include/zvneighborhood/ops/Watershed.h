#ifndef ZVNEIGHBORHOOD_OPS_WATERSHED_H
#define ZVNEIGHBORHOOD_OPS_WATERSHED_H

/// \file
/// \ingroup operations
/// The watershed by flooding from markers, in scikit-image's order.

#include <optional>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The order in which markers of one value leave the queue.
enum class MarkerTies {
  /// scikit-image's: its binary heap's order, reproduced step by step.
  peerHeap,
  /// Linear (raster) order: the same flooding rules with a strict order
  /// throughout, so that 8- and 16-bit images flood through the bucket
  /// queue from the start.
  raster,
};

/// \ingroup operations
/// How a watershed floods, beside the image and its markers.
struct WatershedOptions {
  /// Only pixels where the mask (uint8, the image's sizes, contiguous) is
  /// nonzero are flooded; markers outside it are dropped. None: all are.
  std::optional<ConstImageView> mask;
  /// Above 0, a pixel's priority is its value plus compactness times its
  /// Euclidean distance from the marker pixel its flood started at (the
  /// compact watershed).
  double compactness = 0;
  /// Whether pixels that would touch two labels stay 0 between them.
  bool watershedLine = false;
  /// How markers of one value are ordered.
  MarkerTies markerTies = MarkerTies::peerHeap;
  /// 1 floods in the calling thread, 0 on every core: the parts of the
  /// image that no flood crosses (the components of the unmarked pixels in
  /// the mask, which the markers separate; with the watershed line, of the
  /// mask) are flooded on the worker pool's threads, once the markers whose
  /// heap order can change a label in their part have left the one queue.
  /// The labels do not depend on it.
  unsigned threads = 1;
};

/// \name Watershed
///@{

/// Floods image (contiguous, column-major, any element type, compared as
/// float64 as scikit-image compares it) from the markers: labels (int32, the
/// image's sizes, contiguous) holds the markers (nonzero) and receives the
/// labels, every pixel reachable from a marker through the mask taking the
/// label of the marker whose flood reaches it first. Neighbours are the
/// footprint's offsets (those that are zero are ignored; none leads outside
/// the image), visited in the footprint's order, which decides ties.
///
/// The order is scikit-image 0.19's exactly: pixels leave a priority queue
/// by (value, age), age 0 for the markers and one more for each pixel put
/// in; the markers, of age 0 all, leave among equal values in the order of
/// scikit-image's binary heap, which this flood reproduces step for step.
/// Without compactness and watershed line a pixel takes its label when it
/// enters the queue, otherwise when it leaves it. Without compactness the
/// flood goes, once no markers left in the queue tie in a way that can
/// change a label (two of one value and different labels; with the
/// watershed line, any two of one value), through a bucket queue over the
/// ranks of the image's values (a first-in first-out list per value: linear
/// time), with the same labels. An image with NaN keeps the heap, which
/// compares NaN as scikit-image's does. With MarkerTies::raster, markers of
/// one value leave in linear order instead, and the bucket queue serves
/// from the start.
///
/// Memory beyond the labels: the queue (16 to 32 bytes per queued pixel)
/// and a byte per pixel of mask; on more threads, 4 bytes per pixel for the
/// parts and a bucket queue per thread. Bad sizes, types or layouts throw
/// std::invalid_argument; cancellation, when it asks for a stop, throws
/// OperationCancelled with the labels partly written.
ZVNEIGHBORHOOD_OPS_EXPORT void watershed(const ConstImageView& image, const ImageView& labels,
                                         const Footprint& footprint,
                                         const WatershedOptions& options = {},
                                         const Cancellation& cancellation = {});
///@}

}  // namespace zvneighborhood::ops

#endif
