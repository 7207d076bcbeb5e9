// Separable filters decoded from the fuzzer's bytes: a chain of
// correlations (any weights, grouped by scipy's rule or not, NaN included)
// or of box means, along any dimensions, with any sizes (0 included),
// origins in and out of the window, element types in and out, modes per
// pass, cval, layout, in place or not, and thread count. Bad arguments must
// throw std::invalid_argument; every other case must give SeparableModel's
// image to the bit.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/SeparableModel.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

struct Case {
  bool box;
  std::vector<std::size_t> sizes;
  std::vector<LineWeights> passes;
  std::vector<LineBox> boxes;
  FilterOptions options;
  bool valid;
};

double anyWeight(FuzzInput& in) {
  constexpr double kSpecial[] = {0.1, 1.0 / 3, -2.5e-17, 1e300};
  return in.below(8) == 0 ? kSpecial[in.below(4)] : static_cast<double>(in.integer<std::int8_t>()) / 8;
}

Case anyCase(FuzzInput& in) {
  Case c;
  c.box = in.below(2) == 0;
  c.sizes = anySizes(in);
  c.options.cval = anyCval(in);
  c.options.threads = anyThreadCount(in);
  c.valid = !c.sizes.empty();
  const std::size_t count = in.below(4);  // 0 passes is refused
  c.valid = c.valid && count > 0;
  for (std::size_t p = 0; p < count; ++p) {
    LineWeights pass;
    pass.dimension = in.below(5);
    pass.mode = anyMode(in);
    const std::size_t n = in.below(9);
    pass.origin = static_cast<std::ptrdiff_t>(in.below(n + 3)) - static_cast<std::ptrdiff_t>(n / 2) - 1;
    const bool symmetric = in.below(2) == 0;
    for (std::size_t k = 0; k < n; ++k)
      pass.weights.push_back(symmetric && k > n / 2 ? pass.weights[n - 1 - k] : anyWeight(in));
    const auto half = static_cast<std::ptrdiff_t>(n / 2);
    c.valid = c.valid && pass.dimension < c.sizes.size() && n > 0 && pass.origin >= -half &&
              pass.origin <= static_cast<std::ptrdiff_t>(n) - 1 - half;
    c.boxes.push_back(LineBox{pass.dimension, n, pass.origin, pass.mode});
    c.passes.push_back(pass);
  }
  return c;
}

template <class In, class Out>
void check(FuzzInput& in, const Case& c) {
  const std::vector<In> pixels = anyPixels<In>(in, numPixelsOf(c.sizes), in.below(4) == 0, true);
  StoredImage<In> input(c.sizes, in.byte());
  input.fill(pixels);
  StoredImage<Out> output(c.sizes, in.byte());
  const bool inPlace = std::is_same_v<In, Out> && in.below(4) == 0;
  const auto run = [&] {
    const ImageView target = inPlace ? input.view() : output.view();
    if (c.box)
      uniformFilter(input.view(), target, c.boxes, c.options);
    else
      correlateSeparable(input.view(), target, c.passes, c.options);
  };
  if (!c.valid || std::is_same_v<Out, bool>) {
    expectRefused(run);
    return;
  }
  if constexpr (!std::is_same_v<Out, bool>) {
    // Each pass reads the last one's result as held in Out.
    std::vector<double> values(pixels.begin(), pixels.end());
    std::vector<Out> expected;
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
      values = c.box ? model::meanPass(values, c.sizes, c.boxes[p], c.options.cval)
                     : model::correlationPass(values, c.sizes, c.passes[p], c.options.cval);
      expected.clear();
      for (double& v : values) {
        expected.push_back(castFromDouble<Out>(v));
        v = static_cast<double>(expected.back());
      }
    }
    run();
    expectWritten(input, pixels, output, expected, inPlace);
  }
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType inputType = fuzzing::anyElementType(in);
  const ElementType outputType = fuzzing::anyElementType(in);
  const Case c = anyCase(in);
  fuzzing::dispatchElementTypes(inputType, outputType, [&](auto inTag, auto outTag) {
    check<decltype(inTag), decltype(outTag)>(in, c);
  });
  return 0;
}
