#ifndef ZVNEIGHBORHOOD_NEIGHBORHOOD_H
#define ZVNEIGHBORHOOD_NEIGHBORHOOD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/export.h"
#include "zvneighborhood/koHost.h"

/// \file
/// The neighborhood record and the factories that build it.

/// \ingroup construction
/// How a domain array's centre element is chosen, the same rule in every
/// dimension of size d.
///
/// The factories take the value as a plain int; any other value is treated
/// as #CENTER_FIRST.
enum DomainCenterMode : int {
  CENTER_MIDDLE_ROUND_UP = 0,    ///< Subscript d / 2.
  CENTER_MIDDLE_ROUND_DOWN = 2,  ///< Subscript (d - 1) / 2.
  CENTER_FIRST = 4,              ///< Subscript 0: every offset is 0 or positive.
  CENTER_LAST = 8,               ///< Subscript d - 1: every offset is 0 or negative.
};

/// \ingroup model
/// A pixel neighborhood in N dimensions: an ordered list of neighbors, each a
/// vector of signed subscript offsets from the centre pixel, dimension 0 first.
///
/// A neighbor's position in the list is its neighbor number. An ordinary value
/// type; neighbors need not be distinct, and the centre need not be present.
class ZVNEIGHBORHOOD_EXPORT Neighborhood {
 public:
  /// One neighbor's offsets, dimension 0 first.
  using Offsets = std::vector<std::int64_t>;

  /// No neighbors, dimension count 0: the first neighbor added fixes it.
  Neighborhood();
  /// No neighbors, dimension count numDims: every neighbor is checked against it.
  explicit Neighborhood(std::size_t numDims);

  /// Appends neighbor.
  ///
  /// When the dimension count is still 0 the neighbor's length sets it;
  /// otherwise a different length raises images::neighborhood::DimMismatch,
  /// after the neighbor has been appended and counted (the record is then fit
  /// only to be destroyed or assigned).
  void addNeighbor(Offsets neighbor);

  /// Number of neighbors.
  std::size_t getNumNeighbors() const;
  /// Number of offsets of every neighbor.
  std::size_t getNumDims() const;
  /// A copy of the neighbors, in neighbor order.
  std::vector<Offsets> getNeighbors() const;

  /// Negates every offset: mirrors the neighborhood through its centre.
  void reflect();

  /// \name Extent
  ///@{

  /// Per dimension, the smallest (largest) offset over all neighbors; zeros
  /// when there are no neighbors.
  Offsets getMinSubscriptOffsets();
  Offsets getMaxSubscriptOffsets();
  ///@}

  /// \name Leading and trailing neighbors
  /// A neighbor is leading when its highest-numbered nonzero offset is
  /// positive: it follows the centre in column-major linear order. It is
  /// trailing when that offset is negative, so the split holds for every
  /// image size.
  ///@{

  /// Neighbor numbers, ascending, of the neighbors that follow the centre
  /// (leading), that precede it (trailing), and of those with every offset 0.
  std::vector<std::size_t> findLeadingNeighbors();
  std::vector<std::size_t> findTrailingNeighbors();
  std::vector<std::size_t> findNeighborAtOrigin();

  /// Removes the neighbors the matching find member lists.
  void removeLeadingNeighbors();
  void removeTrailingNeighbors();
  void removeNeighborAtOrigin();
  ///@}

  /// Removes the neighbors at positions, which must be strictly ascending and
  /// each below getNumNeighbors().
  ///
  /// The dimension count is kept.
  void deleteNeighbors(std::vector<std::size_t> positions);

  /// \ingroup construction
  /// All 3^numDims offset vectors with components -1, 0 and +1, dimension 0
  /// varying fastest.
  ///
  /// The first has every component -1, the centre stands at position
  /// (3^numDims - 1) / 2. Before it builds the first neighbor it takes the
  /// list's storage and tries, in one block, the neighbors' own, so that a
  /// need beyond memory leaves at once: with std::length_error when 3^numDims
  /// cannot be counted in 64 bits or exceeds the list's max_size, with
  /// std::bad_alloc when the memory cannot be had.
  static Neighborhood defaultConnectivityNeighborhood(const std::size_t& numDims);

  /// \ingroup construction
  /// One neighbor per element that is nonzero, in storage order, offset from
  /// the centre element chosen by centerMode (DomainCenterMode).
  ///
  /// For floating point, nonzero means not comparing equal to 0.0, so NaN
  /// counts and -0.0 does not. The result has the domain's dimension count.
  /// Raises images::neighborhood::domainMustBeNonsparse for sparse storage,
  /// tested first, and images::neighborhood::unsupportedDataType for an
  /// element class other than logical, double, single and the 8-, 16- and
  /// 32-bit integers; no element is read before either test.
  static Neighborhood createNeighborhoodFromDomainArray(const koArray* domain, int centerMode);

  /// \ingroup construction
  /// As createNeighborhoodFromDomainArray(), except that a one-element domain
  /// whose value truncated toward zero is neither 0 nor 1 names a connectivity.
  ///
  /// The connectivity is 4 or 8 in two dimensions, 6, 18 or 26 in three
  /// (centre included); any other value, NaN or a value beyond 32 bits gives
  /// the three-dimensional centre alone. centerMode is then not used. A
  /// sparse domain raises domainMustBeNonsparse, one-element domains included.
  static Neighborhood createNeighborhoodFromDomainArrayOrScalar(const koArray* domain,
                                                                int centerMode);

 private:
  std::vector<Offsets> neighbors;
  std::size_t numNeighbors;
  std::size_t numDims;
};

#endif
