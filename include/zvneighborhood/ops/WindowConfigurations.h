#ifndef ZVNEIGHBORHOOD_OPS_WINDOWCONFIGURATIONS_H
#define ZVNEIGHBORHOOD_OPS_WINDOWCONFIGURATIONS_H
/// \file
/// \ingroup operations
/// How often each configuration of set pixels occurs among the windows of
/// 2 x 2 (x 2) pixels of an image: the pixel pass of an Euler number, which
/// gives each configuration its share.

#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// For an image of 1 to 3 dimensions (any element type; a pixel is set
/// where its value is above 0), the count of each code among the windows
/// of 2 pixels along every dimension that meet the image, the image taken
/// as padded with one unset pixel on every side: (size + 1) windows along
/// each dimension, the window at subscripts x covering x - 1 to x. A
/// window's code has bit o0 + 2 o1 + 4 o2 set where the pixel at x - 1 + o
/// is. Returns 2^(2^numDims) counts; each slab of window rows counts into
/// its own, added in order (the same for every thread count). threads: 1
/// works in the calling thread, 0 takes every core. cancellation, when it
/// asks for a stop, throws OperationCancelled; other dimension counts throw
/// std::invalid_argument.
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::int64_t> windowConfigurations(const ConstImageView& image,
                                                                         unsigned threads = 1,
                                                                         const Cancellation& cancellation = {});

}  // namespace zvneighborhood::ops

#endif
