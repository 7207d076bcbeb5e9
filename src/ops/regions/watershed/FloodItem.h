#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_FLOODITEM_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_FLOODITEM_H

#include <cstddef>
#include <cstdint>

namespace zvneighborhood::ops {

// A pixel waiting in a flooding's queue: its priority (value, then age: the
// markers 0, then one more for each pixel put in), and the marker pixel its
// flood started from.
struct FloodItem {
  double value;
  std::uint64_t age;
  std::size_t index;
  std::size_t source;
};

// A pixel waiting in a bucket queue, and the marker pixel its flood started
// from.
struct SourcedPixel {
  std::size_t index;
  std::size_t source;
};

// A pixel waiting in the bucket queue of a flood that labels pixels as they
// go in, with its label and the chain that labelled it (TieContention), so
// that taking it out reads nothing more of it.
template <class Index>
struct LabelledPixel {
  Index index;
  std::int32_t label;
  std::uint16_t chain;
};

// scikit-image's order: by value, then by age. NaN is never before anything
// nor anything before it, as in its heap. Without branches: the heap's
// comparisons are as likely one way as the other.
inline bool floodsBefore(const FloodItem& a, const FloodItem& b) {
  return (a.value < b.value) | ((a.value == b.value) & (a.age < b.age));
}

}  // namespace zvneighborhood::ops

#endif
