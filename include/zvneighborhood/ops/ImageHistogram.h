#ifndef ZVNEIGHBORHOOD_OPS_IMAGEHISTOGRAM_H
#define ZVNEIGHBORHOOD_OPS_IMAGEHISTOGRAM_H
/// \file
/// \ingroup operations
/// Histograms of a whole image and its extremes, the pixel passes of a
/// threshold such as Otsu's: each thread counts a slab of rows into counts
/// of its own, and the slabs' counts are added (integers: the same for
/// every thread count).
///
/// threads: 1 works in the calling thread, 0 takes every core. cancellation,
/// when it asks for a stop, throws OperationCancelled. Bad arguments throw
/// std::invalid_argument.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The count of each integer value of an image (an integer or bool type)
/// from lowest on: counts[v - lowest] for the numBins values lowest to
/// lowest + numBins - 1, the others not counted. lowest is the value's bit
/// pattern as 64 bits (so a uint64 above 2^63 - 1 is given wrapped).
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::int64_t> integerHistogram(
    const ConstImageView& image, std::int64_t lowest, std::size_t numBins, unsigned threads = 1,
    const Cancellation& cancellation = {});

/// \ingroup operations
/// The precision the bins of uniformHistogram are computed in.
enum class BinPrecision {
  float32,  ///< Each value and step rounded to float, as numpy bins a float32 image.
  float64   ///< In double.
};

/// \ingroup operations
/// numpy.histogram's counts over edges.size() - 1 equal bins, with its
/// arithmetic in precision (each value converted to it): the bin is
/// (value - edges[0]) * scale truncated, then moved by one where the value
/// lies below its lower edge or at or above its upper edge (which the last
/// bin includes). Values outside the edges, or NaN, are not counted.
/// edges (at least 2, ascending, finite) and scale hold values of precision.
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::int64_t> uniformHistogram(
    const ConstImageView& image, const std::vector<double>& edges, double scale,
    BinPrecision precision, unsigned threads = 1, const Cancellation& cancellation = {});

/// \ingroup operations
/// The least and greatest value of a non-empty image, written into extremes
/// (two elements of the image's type, least first): the extremes a
/// histogram's equal bins span. A NaN anywhere makes both NaN.
ZVNEIGHBORHOOD_OPS_EXPORT void imageExtremes(const ConstImageView& image, const ImageView& extremes,
                                             unsigned threads = 1, const Cancellation& cancellation = {});

}  // namespace zvneighborhood::ops

#endif
