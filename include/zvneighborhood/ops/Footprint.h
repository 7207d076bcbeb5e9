#ifndef ZVNEIGHBORHOOD_OPS_FOOTPRINT_H
#define ZVNEIGHBORHOOD_OPS_FOOTPRINT_H

/// \file
/// \ingroup operations
/// The neighbors, and optional values, that a local operation visits.

#include <cstdint>
#include <vector>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The neighbors a local operation visits around each pixel, with an
/// optional value per neighbor: the structure values of non-flat morphology,
/// or the weights of a weighted sum.
///
/// Neighbors keep the neighborhood's order, which is the order in which an
/// operation combines them. An offset may reach any distance, within
/// [-(2^63 - 1), 2^63 - 1] so that it has a mirror image (-2^63 throws
/// std::invalid_argument); the operations bring a reach past the image back
/// within twice its size without changing the result, so that no reach
/// costs memory or time in proportion to its length.
class ZVNEIGHBORHOOD_OPS_EXPORT Footprint {
 public:
  /// Flat: no values (a weighted sum then weighs every neighbor 1).
  explicit Footprint(Neighborhood neighborhood);
  /// One value per neighbor; another count throws std::invalid_argument.
  Footprint(Neighborhood neighborhood, std::vector<double> values);

  /// The nonzero elements of mask, in storage order, offset from the element
  /// at size / 2 + origin in each dimension (origin empty: all 0).
  ///
  /// An origin of another length than the mask's rank, or one that puts the
  /// centre outside the mask, throws std::invalid_argument.
  static Footprint fromMask(const ConstImageView& mask, const std::vector<std::int64_t>& origin = {});
  /// As fromMask(), each neighbor taking the element of values (a float64
  /// image of the mask's sizes) at its place.
  static Footprint fromMaskAndValues(const ConstImageView& mask, const ConstImageView& values,
                                     const std::vector<std::int64_t>& origin = {});
  /// Every element of a float64 weight image whose magnitude exceeds the
  /// double epsilon (smaller weights are dropped, as scipy drops them), with
  /// the weight as value; centre as in fromMask().
  static Footprint fromWeights(const ConstImageView& weights,
                               const std::vector<std::int64_t>& origin = {});

  /// The neighborhood the footprint was built from.
  const Neighborhood& neighborhood() const { return neighborhood_; }
  /// The rank of the images it applies to.
  std::size_t numDims() const { return neighborhood_.getNumDims(); }
  /// The number of neighbors, the centre included when it is one.
  std::size_t numNeighbors() const { return offsets_.size(); }
  /// Each neighbor's offset from the centre, dimension 0 first.
  const std::vector<Neighborhood::Offsets>& offsets() const { return offsets_; }
  /// Whether each neighbor carries a value.
  bool hasValues() const { return hasValues_; }
  /// One value per neighbor; empty when the footprint is flat.
  const std::vector<double>& values() const { return values_; }

  /// Mirrored through the centre, neighbors in reverse order, each keeping
  /// its value: what dilation and convolution apply, as scipy's reflection
  /// of the footprint array does.
  Footprint reflected() const;

 private:
  Neighborhood neighborhood_;
  std::vector<Neighborhood::Offsets> offsets_;
  std::vector<double> values_;
  bool hasValues_;
};

}  // namespace zvneighborhood::ops

#endif
