#ifndef ZVNEIGHBORHOOD_NEIGHBORHOODUTILITYMETHODS_H
#define ZVNEIGHBORHOOD_NEIGHBORHOODUTILITYMETHODS_H

#include <cstddef>
#include <cstdint>

#include "zvneighborhood/export.h"
#include "zvneighborhood/koHost.h"

/// \file
/// Index arithmetic and domain validation.

/// \ingroup model
/// Column-major index arithmetic (dimension 0 fastest) and domain validation.
///
/// The arithmetic checks nothing: every array holds at least numDims entries,
/// and the strides of ind_to_sub() are nonzero. strides[0] = 1 and
/// strides[k] = strides[k - 1] * size[k - 1]. All arithmetic is 64-bit and
/// wraps without a check.
class ZVNEIGHBORHOOD_EXPORT NeighborhoodUtilityMethods {
 public:
  NeighborhoodUtilityMethods() = delete;

  /// \name Subscripts of a linear index
  ///@{

  /// Subscripts of a linear index, from the top dimension down; an index at
  /// or beyond the element count leaves its excess in the top subscript.
  static void ind_to_sub(const std::size_t& index, const std::size_t& numDims,
                         const std::size_t* strides, std::size_t* subscripts);
  static void ind_to_sub(const std::size_t& index, const std::size_t& numDims,
                         const std::size_t* strides, std::int64_t* subscripts);
  ///@}

  /// Linear index of subscripts.
  static std::size_t sub_to_ind(const std::size_t* subscripts, const std::size_t* strides,
                                const std::size_t& numDims);
  /// Linear offset of a neighbor's offsets, modulo 2^64: added to a pixel's
  /// index it gives the neighbor's index.
  static std::int64_t sub_to_ind_signed(const std::int64_t* offsets, const std::size_t* strides,
                                        const std::size_t& numDims);
  /// The neighbor's linear offset inside a cube of side 2m + 1 around the
  /// centre, m being its largest absolute offset.
  ///
  /// Its sign is the sign of the highest-numbered nonzero offset: positive
  /// when the neighbor follows the centre in linear order, negative when it
  /// precedes it, 0 for the centre. Exact while (2m + 1)^numDims < 2^63.
  static std::int64_t sub_to_relative_ind(const std::int64_t* offsets, const std::size_t& numDims);
  /// True when the first numDims offsets are all 0.
  static bool is_neighborhood_center(std::int64_t* offsets, std::size_t numDims);

  /// \ingroup construction
  /// Accepts a real, full double array that holds only zeros and ones, or a
  /// single element equal to 0, 1, 4, 6, 8, 18 or 26.
  ///
  /// Otherwise raises, testing in this order: domainMustBeRealDoubleArray
  /// (not double, or complex), domainMustBeNonsparse, invalidScalarDomain
  /// (one element), invalidDomain.
  static void checkDomain(const koArray* domain);
};

#endif
