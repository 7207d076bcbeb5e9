// Binary morphology decoded from the fuzzer's bytes: any operation, rank,
// sizes (0 included), footprint (with or without its centre) and origin,
// iterations (until unchanged included), mask (of the right sizes or not),
// border value, input and output element types, layout, in place or not,
// and thread count. Bad arguments must throw std::invalid_argument, passes
// that cycle std::runtime_error; every other case must give the full-pass
// model's image.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/BinaryOperations.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

template <class T>
std::vector<T> pixelsOf(const model::Bits& bits, FuzzInput& in) {
  std::vector<T> pixels;
  // Any nonzero value is true.
  const T truth = std::is_same_v<T, bool> ? T(1) : static_cast<T>(1 + in.below(3));
  for (std::uint8_t bit : bits) pixels.push_back(bit ? truth : T(0));
  return pixels;
}

template <class In, class Out>
void check(FuzzInput& in, const BinaryCase& c, bool maskMisfits) {
  StoredImage<In> input(c.sizes, in.byte());
  input.fill(pixelsOf<In>(c.input, in));
  StoredImage<Out> output(c.sizes, in.byte());
  const bool inPlace = std::is_same_v<In, Out> && in.below(4) == 0;
  std::vector<std::size_t> maskSizes = c.sizes;
  if (maskMisfits) maskSizes.push_back(1);
  StoredImage<std::uint8_t> mask(maskSizes, in.byte());
  if (c.mask) mask.fill(*c.mask);
  BinaryOptions options = c.options;
  if (c.mask) options.mask = mask.view();
  const auto run = [&] {
    if constexpr (std::is_same_v<In, Out>) {
      if (inPlace) return runBinaryOperation(c, input.view(), input.view(), options);
    }
    runBinaryOperation(c, input.view(), output.view(), options);
  };
  const bool maskRead = c.mask && c.operation != BinaryOperation::fillHoles;
  if (c.sizes.empty() || c.footprint.numDims() != c.sizes.size() || (maskRead && maskMisfits)) {
    expectRefused(run);
    return;
  }
  std::optional<model::Bits> expected;
  try {
    expected = binaryModel(c);
  } catch (const std::runtime_error&) {
  }
  if (!expected) {
    expectThrows<std::runtime_error>(run);
    return;
  }
  run();
  for (std::size_t p = 0; p < expected->size(); ++p) {
    const Out value = inPlace ? static_cast<Out>(input.at(p)) : output.at(p);
    FUZZ_CHECK(value == ((*expected)[p] ? Out(1) : Out(0)));
  }
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const auto operation = static_cast<BinaryOperation>(in.below(6));
  const ElementType inputType = fuzzing::anyElementType(in);
  const ElementType outputType = fuzzing::anyElementType(in);
  std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  std::optional<Footprint> footprint =
      fuzzing::anyFootprint(in, sizes.size(), fuzzing::FootprintValues::none);
  if (!footprint) return 0;
  BinaryCase c{std::move(sizes), std::move(*footprint), operation, {}, {}, {}, ""};
  constexpr int kIterations[] = {1, 1, 2, 3, 0, -1, 5, -7};
  c.options.iterations = kIterations[in.below(8)];
  c.options.borderValue = in.below(2) == 1;
  c.options.bruteForce = in.below(2) == 1;
  c.options.threads = fuzzing::anyThreadCount(in);
  const std::size_t numPixels = fuzzing::numPixelsOf(c.sizes);
  const unsigned density = 1 + in.below(4);
  for (std::size_t p = 0; p < numPixels; ++p) c.input.push_back(in.below(4) < density);
  const unsigned maskChoice = in.below(16);
  const bool maskMisfits = maskChoice == 0;
  if (maskChoice < 8) {
    c.mask = model::Bits();
    for (std::size_t p = 0; p < numPixels; ++p) c.mask->push_back(in.below(4) != 0);
  }
  fuzzing::dispatchElementTypes(inputType, outputType, [&](auto inTag, auto outTag) {
    check<decltype(inTag), decltype(outTag)>(in, c, maskMisfits);
  });
  return 0;
}
