// The region-growing operations decoded from the fuzzer's bytes: watershed
// (any rank, sizes, footprint, element type with NaN and plateaus, markers
// of any sign, a mask or none, compactness, watershed line), regional
// extrema and flood fill. Each must keep its invariants: watershed labels
// are the markers' labels or 0, markers inside the mask keep theirs and
// nothing outside it is labelled; extrema and flood flags are 0 or 1, the
// flood holds its seed and only pixels within its bounds; bad arguments
// throw std::invalid_argument.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/Watershed.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

template <class T>
void check(FuzzInput& in, const std::vector<std::size_t>& sizes, const Footprint& footprint) {
  const std::size_t total = numPixelsOf(sizes);
  // bool pixels are held as bytes, which a vector of bool cannot lend.
  using Stored = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
  const bool wide = in.below(4) == 0;
  const bool withNaN = in.below(3) == 0;
  std::vector<Stored> pixels;
  for (std::size_t p = 0; p < total; ++p) pixels.push_back(anyPixel<T>(in, wide, withNaN));
  std::vector<std::int32_t> labels(total);
  std::vector<std::uint8_t> mask(total);
  std::set<std::int32_t> markerLabels = {0};
  for (std::size_t p = 0; p < total; ++p) {
    labels[p] = in.below(5) == 0 ? static_cast<std::int32_t>(in.below(7)) - 3 : 0;
    mask[p] = in.below(6) != 0;
    markerLabels.insert(labels[p]);
  }
  const ConstImageView image(pixels.data(), ElementTypeOf<T>::value, sizes);
  WatershedOptions options;
  const bool masked = in.below(2) == 0;
  if (masked) options.mask = ConstImageView(mask.data(), sizes);
  options.compactness = in.below(4) == 0 ? 0.5 : 0.0;
  options.watershedLine = in.below(3) == 0;
  const std::vector<std::int32_t> markers = labels;
  const bool wellFormed = !sizes.empty() && footprint.numDims() == sizes.size();
  if (!wellFormed) {
    expectRefused([&] { watershed(image, ImageView(labels.data(), sizes), footprint, options); });
    return;
  }
  watershed(image, ImageView(labels.data(), sizes), footprint, options);
  for (std::size_t p = 0; p < total; ++p) {
    FUZZ_CHECK(markerLabels.count(labels[p]) == 1);
    if (masked && !mask[p]) FUZZ_CHECK(labels[p] == 0);
    if (markers[p] != 0 && (!masked || mask[p])) FUZZ_CHECK(labels[p] == markers[p]);
  }
  std::vector<std::uint8_t> flags(total, 7);
  regionalExtrema(image, ImageView(flags.data(), sizes), footprint,
                  in.below(2) ? ExtremumKind::maxima : ExtremumKind::minima,
                  in.below(2) ? ImageEdge::allowed : ImageEdge::excluded);
  for (std::uint8_t flag : flags) FUZZ_CHECK(flag <= 1);
  if (total == 0) return;
  const std::size_t seed = in.integer<std::uint32_t>() % total;
  const Stored low = pixels[in.integer<std::uint32_t>() % total];
  const Stored high = pixels[in.integer<std::uint32_t>() % total];
  floodRegion(image, ImageView(flags.data(), sizes), footprint, seed, &low, &high);
  FUZZ_CHECK(flags[seed] == 1);
  for (std::size_t p = 0; p < total; ++p)
    FUZZ_CHECK(flags[p] <= 1 && (!flags[p] || p == seed || (low <= pixels[p] && pixels[p] <= high)));
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType type = fuzzing::anyElementType(in);
  const std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  const std::optional<Footprint> footprint =
      fuzzing::anyFootprint(in, sizes.size(), fuzzing::FootprintValues::none);
  if (!footprint) return 0;
  dispatchElementType(type, [&](auto element) { check<decltype(element)>(in, sizes, *footprint); });
  return 0;
}
