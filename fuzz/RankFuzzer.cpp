// Rank, median and percentile filters decoded from the fuzzer's bytes: any
// rank (in range or not), percentile, sizes (0 included), footprint and
// origin, element type (NaN included), boundary mode, cval, layout, in
// place or not, and thread count. Bad arguments must throw
// std::invalid_argument; every other case must give the sorting model's
// image.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/RankModel.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;

RankRule anyRule(FuzzInput& in) {
  constexpr double kPercentiles[] = {0.0, 100.0, -100.0, 50.0, 33.3, -12.5, 99.9, 100.5};
  RankRule rule;
  rule.kind = static_cast<RankRule::Kind>(in.below(3));
  rule.rank = in.integer<std::int8_t>();
  rule.percentile =
      in.below(2) == 0 ? kPercentiles[in.below(8)] : static_cast<double>(in.integer<std::int8_t>());
  return rule;
}

bool rankInRange(const RankCase& c) {
  try {
    c.rule.resolve("fuzz", c.footprint.numNeighbors());
  } catch (const std::invalid_argument&) {
    return false;
  }
  return true;
}

template <class T>
void check(FuzzInput& in, const RankCase& c, bool otherOutputType) {
  const std::vector<T> pixels = anyPixels<T>(in, numPixelsOf(c.sizes), in.below(4) == 0, true);
  StoredImage<T> input(c.sizes, in.byte());
  input.fill(pixels);
  StoredImage<T> output(c.sizes, in.byte());
  const bool inPlace = in.below(4) == 0;
  if (c.sizes.empty() || c.footprint.numDims() != c.sizes.size() ||
      c.footprint.numNeighbors() == 0 || !rankInRange(c) || otherOutputType) {
    Image other(
        ElementTypeOf<T>::value == ElementType::int8 ? ElementType::uint8 : ElementType::int8,
        c.sizes);
    expectRefused([&] {
      runRankFilter(c, input.view(), otherOutputType ? other.view() : output.view(), c.options);
    });
    return;
  }
  const std::vector<T> expected = rankModel(pixels, c);
  runRankFilter(c, input.view(), inPlace ? input.view() : output.view(), c.options);
  expectWritten(input, pixels, output, expected, inPlace);
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  const ElementType type = fuzzing::anyElementType(in);
  const bool otherOutputType = in.below(32) == 0;
  std::vector<std::size_t> sizes = fuzzing::anySizes(in);
  std::optional<Footprint> footprint =
      fuzzing::anyFootprint(in, sizes.size(), fuzzing::FootprintValues::none);
  if (!footprint) return 0;
  const RankRule rule = anyRule(in);
  FilterOptions options;
  options.mode = fuzzing::anyMode(in);
  options.cval = fuzzing::anyCval(in);
  options.threads = fuzzing::anyThreadCount(in);
  const RankCase c{std::move(sizes), std::move(*footprint), rule, options, ""};
  dispatchElementType(type, [&](auto tag) { check<decltype(tag)>(in, c, otherOutputType); });
  return 0;
}
