#ifndef ZVNEIGHBORHOOD_OPS_LABELLING_H
#define ZVNEIGHBORHOOD_OPS_LABELLING_H

/// \file
/// \ingroup operations
/// Connected-component labelling under any symmetric neighborhood: two pixels
/// belong to one component when a chain of neighbors joins them (pixel x and
/// x + d, d an offset of the footprint; its values are ignored). The
/// footprint has the image's rank, and the negation of each of its offsets is
/// an offset too (scipy refuses other structures the same way); otherwise
/// std::invalid_argument.
///
/// Components are numbered 1, 2, ... in the order in which the image's
/// linear order (column-major, dimension 0 fastest: for a C-ordered array
/// whose axes the caller has reversed, its raster order) first meets them;
/// pixels outside every component get 0. The labels are an image of the
/// input's sizes of any integer type (int32 by default); a count that does
/// not fit the type throws std::overflow_error before any label is written.
/// The labels may be written over the input itself: every pixel is read
/// before the first label is written. Memory running out throws
/// std::bad_alloc; with one thread the labels are then untouched, with more
/// a worker that cannot start may leave part of them written.
///
/// cancellation, when it asks for a stop, throws OperationCancelled; the
/// labels may then be partly written.
///
/// threads: 1 works in the calling thread, 0 takes every core (as many as
/// have 2^20 pixels each); slabs along the top dimension are labelled at
/// once and their labels joined across the slab faces. The labels do not
/// depend on it.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ElementType.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// A new label image and its component count.
struct Labelling {
  Image labels;               ///< The labels, 0 outside every component.
  std::size_t numComponents;  ///< The largest label.
};

/// \name Components of a binary image
///@{

/// Labels the components of a binary image: every pixel that is not 0 is
/// foreground (for floating point, NaN is foreground and -0.0 is not).
/// Returns the component count.
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t labelComponents(const ConstImageView& input,
                                                      const ImageView& labels,
                                                      const Footprint& connectivity,
                                                      unsigned threads = 1,
                                                      const Cancellation& cancellation = {});
ZVNEIGHBORHOOD_OPS_EXPORT Labelling labelComponents(const ConstImageView& input,
                                                    const Footprint& connectivity,
                                                    ElementType labelType = ElementType::int32,
                                                    unsigned threads = 1,
                                                    const Cancellation& cancellation = {});
///@}

/// \name Regions of a label image
///@{

/// Labels the regions of a label image (scikit-image's label): a component
/// is a connected set of pixels of one value; pixels equal to background
/// belong to none. Values compare exactly in the element type (floating point: -0.0 equals 0.0, and
/// NaN equals NaN, so that NaN pixels form regions like any value); a
/// background that the element type cannot hold matches no pixel.
ZVNEIGHBORHOOD_OPS_EXPORT std::size_t labelRegions(const ConstImageView& input,
                                                   const ImageView& labels,
                                                   const Footprint& connectivity,
                                                   double background = 0.0,
                                                   unsigned threads = 1,
                                                   const Cancellation& cancellation = {});
ZVNEIGHBORHOOD_OPS_EXPORT Labelling labelRegions(const ConstImageView& input,
                                                 const Footprint& connectivity,
                                                 double background = 0.0,
                                                 ElementType labelType = ElementType::int32,
                                                 unsigned threads = 1,
                                                 const Cancellation& cancellation = {});
///@}

/// \name Joining blocks
///@{

/// For images labelled block by block (chunked execution): the pairs of
/// labels (lower, upper), both nonzero, that touch across the face between
/// two blocks adjacent along dimension, the upper block following the lower
/// one, under the footprint. The blocks are integer label images of one rank
/// whose sizes agree except along dimension; only the pixels within the
/// footprint's reach of the face are read. Pairs come sorted, without
/// repeats. For label images of regions, give the blocks' values as well:
/// only pixels of equal value join (compared as labelRegions compares them).
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::pair<std::int64_t, std::int64_t>>
labelEquivalencesAcrossFace(const ConstImageView& lowerLabels, const ConstImageView& upperLabels,
                            std::size_t dimension, const Footprint& connectivity);
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::pair<std::int64_t, std::int64_t>>
labelEquivalencesAcrossFace(const ConstImageView& lowerLabels, const ConstImageView& upperLabels,
                            const ConstImageView& lowerValues, const ConstImageView& upperValues,
                            std::size_t dimension, const Footprint& connectivity);
///@}

}  // namespace zvneighborhood::ops

#endif
