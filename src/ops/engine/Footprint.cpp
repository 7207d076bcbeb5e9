/*
 * Turns masks, value arrays and weight arrays into a list of neighbor offsets with, where given,
 * one double per neighbor. The factories locate the centre with centreOf, walk the array with
 * forEachElement and hand the neighbors they keep to a constructor, which copies the offsets out
 * through offsetsOf. Offsets and values are paired by position alone, so both lists have to be
 * filled in the same order.
 */
#include "zvneighborhood/ops/Footprint.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

// The neighborhood's offsets; -2^63 has no mirror image, so it is refused.
std::vector<Neighborhood::Offsets> offsetsOf(const Neighborhood& neighborhood) {
  std::vector<Neighborhood::Offsets> offsets = neighborhood.getNeighbors();
  // reflected() negates the components without a test of its own, and negating -2^63 would
  // overflow.
  for (const Neighborhood::Offsets& offset : offsets)
    for (std::int64_t component : offset)
      if (component == std::numeric_limits<std::int64_t>::min())
        throw std::invalid_argument("footprint: an offset of -2^63 has no mirror image");
  return offsets;
}

// The element at subscripts of view, as a double.
double elementAt(const ConstImageView& view, const std::vector<std::size_t>& subscripts) {
  // Counts elements, not bytes, since it is applied after the cast to T; it is signed because the
  // strides are.
  std::ptrdiff_t index = 0;
  for (std::size_t k = 0; k < subscripts.size(); ++k)
    index += static_cast<std::ptrdiff_t>(subscripts[k]) * view.strides()[k];
  return dispatchElementType(view.type(), [&](auto tag) {
    using T = decltype(tag);
    // The conversion may round a wide integer but cannot turn a nonzero one into 0, so the mask
    // tests below still hold.
    return static_cast<double>(static_cast<const T*>(view.data())[index]);
  });
}

// The centre is size / 2, rounded down, plus the origin's entry; an empty origin shifts nothing.
// Sizes 5 and 4 both give 2, and size 4 with origin -1 gives 1.
std::vector<std::int64_t> centreOf(const ConstImageView& array,
                                   const std::vector<std::int64_t>& origin) {
  const std::size_t numDims = array.numDims();
  if (!origin.empty() && origin.size() != numDims)
    throw std::invalid_argument("footprint: origin has " + std::to_string(origin.size()) +
                                " entries for a " + std::to_string(numDims) +
                                "-dimensional array");
  std::vector<std::int64_t> centre(numDims);
  for (std::size_t k = 0; k < numDims; ++k) {
    // Sizes fit in an int64 (ImageView.h); the origin is tested before it
    // is added, so that no origin overflows.
    const auto size = static_cast<std::int64_t>(array.sizes()[k]);
    const std::int64_t shift = origin.empty() ? 0 : origin[k];
    // Exactly the shifts that keep the centre in 0 to size - 1 pass: -2 to 1 for size 4, -2 to 2
    // for size 5. Size 0 admits none, so an array with an empty dimension throws here even without
    // an origin.
    if (shift < -(size / 2) || shift >= size - size / 2)
      throw std::invalid_argument("footprint: origin " +
                                  std::to_string(origin.empty() ? 0 : origin[k]) +
                                  " puts the centre outside dimension " + std::to_string(k) +
                                  " of size " + std::to_string(size));
    centre[k] = size / 2 + shift;
  }
  return centre;
}

// Visits every element of array in storage order with its offsets from
// centre and its value.
template <class Visit>
void forEachElement(const ConstImageView& array, const std::vector<std::int64_t>& centre,
                    Visit&& visit) {
  const std::size_t numDims = array.numDims();
  if (array.numPixels() == 0) return;
  std::vector<std::size_t> subscripts(numDims, 0);
  Neighborhood::Offsets offsets(numDims);
  for (std::size_t done = 0; done < array.numPixels(); ++done) {
    for (std::size_t k = 0; k < numDims; ++k)
      offsets[k] = static_cast<std::int64_t>(subscripts[k]) - centre[k];
    // Both vectors are overwritten for the next element, so a visitor must copy what it wants to
    // keep.
    visit(offsets, subscripts);
    // Counts up like an odometer, dimension 0 fastest: with sizes {3, 2}, (2, 0) runs over to (0,
    // 1). After the last element the subscripts are all 0 again, so it is done that ends the walk.
    for (std::size_t k = 0; k < numDims; ++k) {
      if (++subscripts[k] < array.sizes()[k]) break;
      subscripts[k] = 0;
    }
  }
}

void requireFloat64(const ConstImageView& values, const char* what) {
  if (values.type() != ElementType::float64)
    throw std::invalid_argument(std::string("footprint: ") + what + " must be float64, not " +
                                elementTypeName(values.type()));
}

}  // namespace

// offsetsOf reads the member, as the parameter has been moved from; neighborhood_ must therefore
// be declared before offsets_.
Footprint::Footprint(Neighborhood neighborhood)
    : neighborhood_(std::move(neighborhood)),
      offsets_(offsetsOf(neighborhood_)),
      hasValues_(false) {}

Footprint::Footprint(Neighborhood neighborhood, std::vector<double> values)
    : neighborhood_(std::move(neighborhood)),
      offsets_(offsetsOf(neighborhood_)),
      values_(std::move(values)),
      hasValues_(true) {
  // values_[j] belongs to offsets_[j], and reflected() indexes both with one j.
  if (values_.size() != offsets_.size())
    throw std::invalid_argument("footprint: " + std::to_string(values_.size()) + " values for " +
                                std::to_string(offsets_.size()) + " neighbors");
}

Footprint Footprint::fromMask(const ConstImageView& mask, const std::vector<std::int64_t>& origin) {
  const std::vector<std::int64_t> centre = centreOf(mask, origin);
  Neighborhood neighborhood(mask.numDims());
  forEachElement(mask, centre, [&](const Neighborhood::Offsets& offsets,
                                   const std::vector<std::size_t>& subscripts) {
    // Any nonzero element marks a neighbor, negative numbers and NaN included.
    if (elementAt(mask, subscripts) != 0.0) neighborhood.addNeighbor(offsets);
  });
  return Footprint(std::move(neighborhood));
}

Footprint Footprint::fromMaskAndValues(const ConstImageView& mask, const ConstImageView& values,
                                       const std::vector<std::int64_t>& origin) {
  requireFloat64(values, "structure values");
  // The subscripts that walk the mask also index values, so the sizes must agree in each
  // dimension. The strides may differ, as elementAt uses each view's own.
  if (values.sizes() != mask.sizes())
    throw std::invalid_argument("footprint: structure values and mask differ in size");
  const std::vector<std::int64_t> centre = centreOf(mask, origin);
  Neighborhood neighborhood(mask.numDims());
  std::vector<double> kept;
  forEachElement(mask, centre, [&](const Neighborhood::Offsets& offsets,
                                   const std::vector<std::size_t>& subscripts) {
    // Leaving before either list grows keeps neighbors and values in step.
    if (elementAt(mask, subscripts) == 0.0) return;
    neighborhood.addNeighbor(offsets);
    kept.push_back(elementAt(values, subscripts));
  });
  return Footprint(std::move(neighborhood), std::move(kept));
}

Footprint Footprint::fromWeights(const ConstImageView& weights,
                                 const std::vector<std::int64_t>& origin) {
  requireFloat64(weights, "weights");
  const std::vector<std::int64_t> centre = centreOf(weights, origin);
  Neighborhood neighborhood(weights.numDims());
  std::vector<double> kept;
  forEachElement(weights, centre, [&](const Neighborhood::Offsets& offsets,
                                      const std::vector<std::size_t>& subscripts) {
    const double weight = elementAt(weights, subscripts);
    // Written as a negation so that a NaN weight is dropped too, along with magnitudes up to and
    // including DBL_EPSILON.
    if (!(std::fabs(weight) > DBL_EPSILON)) return;
    neighborhood.addNeighbor(offsets);
    kept.push_back(weight);
  });
  return Footprint(std::move(neighborhood), std::move(kept));
}

// Negation reverses storage order, so walking the list backwards restores it: offsets -1, 0, 2
// with values 5, 6, 7 become -2, 0, 1 with 7, 6, 5.
Footprint Footprint::reflected() const {
  Neighborhood mirrored(numDims());
  std::vector<double> values;
  // The test compares before it decrements, so j runs from size - 1 down to 0 and an empty list is
  // skipped.
  for (std::size_t j = offsets_.size(); j-- > 0;) {
    Neighborhood::Offsets offsets = offsets_[j];
    for (std::int64_t& offset : offsets) offset = -offset;
    mirrored.addNeighbor(std::move(offsets));
    if (hasValues_) values.push_back(values_[j]);
  }
  // Decided by the flag, not by values being empty: a footprint with values but no neighbors still
  // counts as having them.
  return hasValues_ ? Footprint(std::move(mirrored), std::move(values))
                    : Footprint(std::move(mirrored));
}

}  // namespace zvneighborhood::ops
