#ifndef ZVNEIGHBORHOOD_TESTS_OPS_BINARYMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_BINARYMODEL_H

// Binary morphology as scipy.ndimage defines it, one full pass at a time
// over every pixel and every neighbor, on contiguous column-major images of
// 0/1 bytes: the reference for the library's passes and its repeats from
// the changed pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "BruteForceModel.h"

namespace zvneighborhood::ops::model {

using Bits = std::vector<std::uint8_t>;

inline Bits binaryPass(const Bits& in, const std::vector<std::size_t>& sizes,
                       const Footprint& footprint, bool dilation, bool border,
                       const std::optional<Bits>& mask) {
  const std::vector<Term> terms = termsOf(footprint, dilation);
  Bits out(in.size());
  forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    if (mask && !(*mask)[pixel]) {
      out[pixel] = in[pixel];
      return;
    }
    bool result = !dilation;
    for (const Term& term : terms) {
      const std::int64_t index = sourceIndex(sizes, subscripts, term, BoundaryMode::constant);
      const bool value = index < 0 ? border : in[static_cast<std::size_t>(index)] != 0;
      if (value == dilation) result = dilation;
    }
    out[pixel] = result;
  });
  return out;
}

// scipy's iterations, by full passes: iterations < 1 repeats until a pass
// changes nothing, and throws std::runtime_error if the passes come back to
// an earlier image instead.
inline Bits binaryIterated(const Bits& in, const std::vector<std::size_t>& sizes,
                           const Footprint& footprint, bool dilation, bool border,
                           const std::optional<Bits>& mask, int iterations) {
  Bits current = binaryPass(in, sizes, footprint, dilation, border, mask);
  if (iterations >= 1) {
    for (int done = 1; done < iterations; ++done)
      current = binaryPass(current, sizes, footprint, dilation, border, mask);
    return current;
  }
  std::set<Bits> seen{current};
  for (;;) {
    Bits next = binaryPass(current, sizes, footprint, dilation, border, mask);
    if (next == current) return current;
    if (!seen.insert(next).second) throw std::runtime_error("cycle");
    current = next;
  }
}

}  // namespace zvneighborhood::ops::model

#endif
