#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONDISPATCH_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONDISPATCH_H

#include <cmath>
#include <type_traits>

#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// Calls visit(L(), T()) with the labels' and the values' element types (bool
// for labels a whole image does not read, or values not given).
template <class Visit>
decltype(auto) dispatchRegionTypes(const Regions& regions, const ConstImageView* values, Visit&& visit) {
  const ElementType labelType =
      regions.kind() == Regions::Kind::wholeImage ? ElementType::boolean : regions.labels().type();
  const ElementType valueType = values ? values->type() : ElementType::boolean;
  return dispatchElementType(labelType, [&](auto label) {
    return dispatchElementType(valueType, [&](auto value) { return visit(label, value); });
  });
}

// Calls visit(L()) with the labels' element type alone (bool for a whole
// image), for passes that read no values.
template <class Visit>
decltype(auto) dispatchLabelType(const Regions& regions, Visit&& visit) {
  const ElementType labelType =
      regions.kind() == Regions::Kind::wholeImage ? ElementType::boolean : regions.labels().type();
  return dispatchElementType(labelType, visit);
}

// a before b in numpy's sort order: NaN after every number.
template <class T>
bool sortsBefore(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) return a < b || (std::isnan(b) && !std::isnan(a));
  return a < b;
}

}  // namespace zvneighborhood::ops

#endif
