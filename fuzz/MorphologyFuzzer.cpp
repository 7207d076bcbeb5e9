// Grey-level morphology and weighted sums decoded from the fuzzer's bytes:
// any operation, rank, sizes (0 included), footprint and origin, element
// type (input and, for the sums, output), boundary mode, cval, layout,
// in place or not, and thread count. Arguments the library documents as
// bad must throw std::invalid_argument; every other case must give the
// brute-force model's image, to the bit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/GreyOperations.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

struct Case {
  GreyOperation operation;
  std::vector<std::size_t> sizes;
  Footprint footprint;
  FilterOptions options;
  ElementType inputType;
  ElementType outputType;
};

bool isRefused(const Case& c) {
  const bool boolean = c.inputType == ElementType::boolean;
  if (c.sizes.empty() || c.footprint.numDims() != c.sizes.size()) return true;
  if (isWeightedSum(c.operation)) return c.outputType == ElementType::boolean;
  return c.footprint.numNeighbors() == 0 || (boolean && c.footprint.hasValues()) ||
         (boolean && c.operation == GreyOperation::gradient);
}

template <class In, class Out>
void check(FuzzInput& in, const Case& c) {
  const bool wide = in.below(4) == 0;
  // Which of compared NaNs wins is not specified, so only sums see NaN.
  const std::vector<In> pixels =
      anyPixels<In>(in, numPixelsOf(c.sizes), wide, isWeightedSum(c.operation));
  StoredImage<In> input(c.sizes, in.byte());
  input.fill(pixels);
  StoredImage<Out> output(c.sizes, in.byte());
  const bool inPlace = std::is_same_v<In, Out> && in.below(4) == 0;
  const auto run = [&] {
    if constexpr (std::is_same_v<In, Out>) {
      if (inPlace)
        return runGreyOperation(c.operation, input.view(), input.view(), c.footprint, c.options);
    }
    runGreyOperation(c.operation, input.view(), output.view(), c.footprint, c.options);
  };
  if (isRefused(c)) {
    expectRefused(run);
    return;
  }
  std::vector<Out> expected;
  if constexpr (std::is_same_v<In, Out>) {
    if (!isWeightedSum(c.operation))
      expected = greyModel(pixels, c.sizes, c.footprint, c.operation, c.options);
  }
  if constexpr (!std::is_same_v<Out, bool>) {
    if (isWeightedSum(c.operation))
      expected = model::weightedSum<In, Out>(pixels, c.sizes, c.footprint,
                                             c.operation == GreyOperation::convolve, c.options.mode,
                                             c.options.cval);
  }
  run();
  expectWritten(input, pixels, output, expected, inPlace);
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const auto operation = static_cast<GreyOperation>(in.below(9));
  const ElementType inputType = fuzzing::anyElementType(in);
  const ElementType outputType = isWeightedSum(operation) ? fuzzing::anyElementType(in) : inputType;
  std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  const fuzzing::FootprintValues values =
      isWeightedSum(operation)
          ? (in.below(4) == 0 ? fuzzing::FootprintValues::none : fuzzing::FootprintValues::weights)
          : (in.below(2) == 0 ? fuzzing::FootprintValues::none
                              : fuzzing::FootprintValues::structure);
  std::optional<Footprint> footprint = fuzzing::anyFootprint(in, sizes.size(), values);
  if (!footprint) return 0;
  FilterOptions options;
  options.mode = fuzzing::anyMode(in);
  options.cval = fuzzing::anyCval(in);
  options.threads = fuzzing::anyThreadCount(in);
  const Case c{operation, std::move(sizes), std::move(*footprint), options, inputType, outputType};
  fuzzing::dispatchElementTypes(inputType, outputType, [&](auto inTag, auto outTag) {
    check<decltype(inTag), decltype(outTag)>(in, c);
  });
  return 0;
}
