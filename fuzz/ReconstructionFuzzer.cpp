// Morphological reconstruction decoded from the fuzzer's bytes: dilation or
// erosion, any rank, sizes (0 included), footprint (asymmetric ones
// included) and origin, element type (NaN included), seeds within their
// mask or now and then beyond it, layouts, over the seed or not. A seed
// beyond its mask and other bad arguments must throw std::invalid_argument
// with the output untouched; every other case must give the iterated
// geodesic steps' image.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/ReconstructionModel.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

template <class T>
void check(FuzzInput& in, const std::vector<std::size_t>& sizes, const Footprint& footprint,
           bool dilation) {
  const std::size_t total = numPixelsOf(sizes);
  const bool wide = in.below(4) == 0;
  const bool withNaN = in.below(3) == 0;
  const bool keepWithin = in.below(8) != 0;
  std::vector<T> seedValues, maskValues;
  for (std::size_t p = 0; p < total; ++p) {
    T a = anyPixel<T>(in, wide, withNaN);
    T b = anyPixel<T>(in, wide, withNaN);
    if (keepWithin && model::beyond(a, b, dilation)) std::swap(a, b);
    seedValues.push_back(a);
    maskValues.push_back(b);
  }
  StoredImage<T> seed(sizes, in.byte());
  seed.fill(seedValues);
  StoredImage<T> mask(sizes, in.byte());
  mask.fill(maskValues);
  StoredImage<T> output(sizes, in.byte());
  const std::vector<T> untouched(total, T(1));
  output.fill(untouched);
  const bool overSeed = in.below(4) == 0;
  const ReconstructionMethod method =
      dilation ? ReconstructionMethod::dilation : ReconstructionMethod::erosion;
  const auto run = [&] {
    reconstruction(seed.view(), mask.view(), overSeed ? seed.view() : output.view(), footprint,
                   method);
  };
  bool seedBeyondMask = false;
  for (std::size_t p = 0; p < total; ++p)
    seedBeyondMask = seedBeyondMask || model::beyond(seedValues[p], maskValues[p], dilation);
  if (sizes.empty() || footprint.numDims() != sizes.size() || seedBeyondMask) {
    expectRefused(run);
    FUZZ_CHECK(output.holds(untouched));
    FUZZ_CHECK(seed.holds(seedValues));
    return;
  }
  const std::vector<T> expected =
      model::iteratedModel(seedValues, maskValues, sizes, footprint.offsets(), dilation);
  run();
  expectWritten(seed, seedValues, output, expected, overSeed);
  FUZZ_CHECK(mask.holds(maskValues));
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType type = fuzzing::anyElementType(in);
  const bool dilation = in.below(2) == 0;
  const std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  const std::optional<Footprint> footprint =
      in.below(4) == 0 && !sizes.empty()
          ? Footprint(Neighborhood::defaultConnectivityNeighborhood(sizes.size()))
          : fuzzing::anyFootprint(in, sizes.size(), fuzzing::FootprintValues::none);
  if (!footprint) return 0;
  dispatchElementType(
      type, [&](auto element) { check<decltype(element)>(in, sizes, *footprint, dilation); });
  return 0;
}
