#ifndef ZVNEIGHBORHOOD_SRC_OPS_BINARY_BINARYSWEEPS_H
#define ZVNEIGHBORHOOD_SRC_OPS_BINARY_BINARYSWEEPS_H

#include <vector>

#include "src/ops/local/binary/BinaryPass.h"
#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// Repeated passes of a pass that holds its centre, run to the end as raster
// sweeps: image (a bool image the operation owns) is swept in storage order
// and then backwards, and each pixel holding from (inside mask, when not
// null) takes !from as soon as a pixel it reads (x + e over the offsets of
// reading, inside the image) holds !from, so that a change crosses the
// image within one sweep instead of one pass per pixel. The result tends to
// the same fixed point the passes reach; what the sweeps leave undone is
// next to a pixel the backward sweep changed, and those pixels are
// returned for the changed-pixel repeats to finish from. A stop that
// cancellation asks for between rows throws OperationCancelled.
std::vector<RowPixel> sweepForwardAndBack(Image& image, const Footprint& reading, bool from,
                                          const Image* mask, const Cancellation& cancellation);

}  // namespace zvneighborhood::ops

#endif
