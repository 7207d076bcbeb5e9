// Connected-component labelling decoded from the fuzzer's bytes: binary
// components or regions of equal value, any rank, sizes (0 included),
// neighborhood (symmetric, or now and then not), offsets near and far,
// input element type (NaN included), label type (integer or not, narrow
// enough to overflow), background, layout, over the input or not, and
// thread count. Bad arguments must throw std::invalid_argument, too many
// components std::overflow_error with the labels untouched; every other
// case must give the flood fill's labels and count. The image cut in two
// blocks, labelled apart and joined by the equivalences across their face,
// must give the same components.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "OperationCase.h"
#include "ops/BruteForceModel.h"
#include "ops/LabellingModel.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/Labelling.h"

namespace zvneighborhood::ops {
namespace {

using namespace fuzzing;
using Offsets = Neighborhood::Offsets;

// One decoded set of arguments. Every entry of offsets has footprintRank coordinates, and that
// rank is kept apart from sizes.size() so that a case can hold a footprint whose rank differs from
// the image's. Only region labelling is given the background.
struct Case {
  std::vector<std::size_t> sizes;
  std::vector<Offsets> offsets;
  std::size_t footprintRank;
  bool regions;
  double background;
  unsigned threads;
};

// Sixteen of the 256 byte values lead to a far offset in [-128, 127], the others to one in [-2,
// 2]. The cast comes before the subtraction because below() is unsigned, where 0 - 2 would wrap.
std::int64_t anyOffset(FuzzInput& in) {
  if (in.below(16) == 0) return in.integer<std::int8_t>();
  return static_cast<std::int64_t>(in.below(5)) - 2;
}

// Symmetry is judged from the list itself, since offsets drawn without their negations can still
// be symmetric by chance. An empty list passes, and so does a zero offset, which is its own
// negation.
bool isSymmetric(const std::vector<Offsets>& offsets) {
  for (Offsets negated : offsets) {
    for (std::int64_t& c : negated) c = -c;
    bool found = false;
    for (const Offsets& other : offsets) found = found || other == negated;
    if (!found) return false;
  }
  return true;
}

// Two to four distinct values, so that equal neighbors are common and components grow beyond
// single pixels. The low three bits of a byte decide on NaN and the higher bits pick the value:
// with 3 levels, byte 17 has 17 % 8 = 1, so no NaN, and gives 17 / 8 % 3 = 2.
template <class T>
std::vector<T> anyLabelPixels(FuzzInput& in, std::size_t count) {
  std::vector<T> pixels;
  const unsigned levels = std::is_same_v<T, bool> ? 2 : 2 + in.below(3);
  const bool withNaN = in.below(3) == 0;
  for (std::size_t p = 0; p < count; ++p) {
    const unsigned choice = in.byte();
    if constexpr (std::is_floating_point_v<T>) {
      if (withNaN && choice % 8 == 0) {
        pixels.push_back(std::numeric_limits<T>::quiet_NaN());
        continue;
      }
    }
    pixels.push_back(static_cast<T>(choice / 8 % levels));
  }
  return pixels;
}

// Pixels of the block of image (sizes) from first to end along dimension.
template <class T>
Image blockOf(const std::vector<T>& pixels, const std::vector<std::size_t>& sizes,
              std::size_t dimension, std::size_t first, std::size_t end) {
  std::vector<std::size_t> blockSizes = sizes;
  blockSizes[dimension] = end - first;
  Image block(ElementTypeOf<T>::value, blockSizes);
  // The block is filled in the order in which the walk over the whole image meets its pixels.
  // checkFace reads the block labels back with the same walk and a counter for each block, so the
  // two must keep one order.
  std::size_t next = 0;
  model::forEveryPixel(sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
    const auto along = static_cast<std::size_t>(subscripts[dimension]);
    if (along >= first && along < end) block.data<T>()[next++] = pixels[pixel];
  });
  return block;
}

// Finds the representative of a label, the entry that is its own parent. Each step also points the
// label at its grandparent, which shortens later searches: with 1 -> 2 -> 3, a search from 1
// leaves 1 -> 3.
std::size_t rootOf(std::vector<std::size_t>& parents, std::size_t label) {
  while (parents[label] != label) label = parents[label] = parents[parents[label]];
  return label;
}

// The image cut in two blocks along a dimension, each labelled on its own,
// and their labels joined by the equivalences across the face: the same
// components as the whole image's.
template <class T>
void checkFace(FuzzInput& in, const Case& c, const std::vector<T>& pixels,
               const Footprint& footprint, const std::vector<std::int64_t>& expected,
               std::size_t expectedCount) {
  // The rank is at least 1 here, as check returns early for an image without dimensions; below(0)
  // would divide by zero.
  const std::size_t dimension = in.below(static_cast<unsigned>(c.sizes.size()));
  const std::size_t size = c.sizes[dimension];
  if (size < 2) return;
  // Both blocks keep at least one layer: a size of 5 gives a cut from 1 to 4.
  const std::size_t cut = 1 + in.below(static_cast<unsigned>(size - 1));
  const Image lowerValues = blockOf(pixels, c.sizes, dimension, 0, cut);
  const Image upperValues = blockOf(pixels, c.sizes, dimension, cut, size);
  const auto label = [&](const Image& values) {
    return c.regions ? labelRegions(values.view(), footprint, c.background, ElementType::int64)
                     : labelComponents(values.view(), footprint, ElementType::int64);
  };
  const Labelling lower = label(lowerValues);
  const Labelling upper = label(upperValues);
  const auto pairs = c.regions
                         ? labelEquivalencesAcrossFace(lower.labels.view(), upper.labels.view(),
                                                       lowerValues.view(), upperValues.view(),
                                                       dimension, footprint)
                         : labelEquivalencesAcrossFace(lower.labels.view(), upper.labels.view(),
                                                       dimension, footprint);
  // Both blocks number their components from 1, so the upper labels are moved past the lower ones.
  // With 3 lower and 2 upper components there are 6 entries: 0 for background, 1 to 3 for the
  // lower block, and 4 and 5 for the upper one.
  const std::size_t shift = lower.numComponents;
  std::vector<std::size_t> parents(1 + shift + upper.numComponents);
  for (std::size_t label = 0; label < parents.size(); ++label) parents[label] = label;
  // Strictly ascending pairs also rule out duplicates.
  for (std::size_t k = 1; k < pairs.size(); ++k) FUZZ_CHECK(pairs[k - 1] < pairs[k]);
  for (const auto& [below, above] : pairs) {
    FUZZ_CHECK(below >= 1 && static_cast<std::size_t>(below) <= lower.numComponents);
    FUZZ_CHECK(above >= 1 && static_cast<std::size_t>(above) <= upper.numComponents);
    parents[rootOf(parents, static_cast<std::size_t>(below))] =
        rootOf(parents, shift + static_cast<std::size_t>(above));
  }
  // Each joined label stands for exactly one of the whole image's.
  std::vector<std::int64_t> wholeOf(parents.size(), -1);
  // Zero can mean "not seen yet" because entry 0 is never joined to another, so no component has
  // it as its root. wholeOf uses -1 for the same purpose.
  std::vector<std::size_t> joinedOf(expectedCount + 1, 0);
  std::size_t lowerNext = 0, upperNext = 0;
  model::forEveryPixel(
      c.sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
        const bool isLower = static_cast<std::size_t>(subscripts[dimension]) < cut;
        const std::int64_t blockLabel = isLower ? lower.labels.data<std::int64_t>()[lowerNext++]
                                                : upper.labels.data<std::int64_t>()[upperNext++];
        if (blockLabel == 0) {
          FUZZ_CHECK(expected[pixel] == 0);
          return;
        }
        const std::size_t joined =
            rootOf(parents, static_cast<std::size_t>(blockLabel) + (isLower ? 0 : shift));
        const auto whole = static_cast<std::size_t>(expected[pixel]);
        FUZZ_CHECK(whole != 0);
        // The two checks together demand a one-to-one match. The first fails when the equivalences
        // join two components of the whole image, the second when they leave one component in two
        // pieces.
        FUZZ_CHECK(wholeOf[joined] == -1 || wholeOf[joined] == expected[pixel]);
        FUZZ_CHECK(joinedOf[whole] == 0 || joinedOf[whole] == joined);
        wholeOf[joined] = expected[pixel];
        joinedOf[whole] = joined;
      });
}

// Works out from the arguments which of three outcomes is due, a refusal, an overflow or the flood
// fill's labels, and then holds the call to it. The conditions are tested in that order, so the
// model runs only on valid arguments.
template <class T, class L>
void check(FuzzInput& in, const Case& c, bool overInput) {
  const std::vector<T> pixels = anyLabelPixels<T>(in, numPixelsOf(c.sizes));
  StoredImage<T> input(c.sizes, in.byte());
  input.fill(pixels);
  StoredImage<L> labels(c.sizes, in.byte());
  const std::vector<L> untouched(pixels.size(), L(7));
  labels.fill(untouched);
  Neighborhood neighborhood(c.footprintRank);
  for (const Offsets& offset : c.offsets) neighborhood.addNeighbor(offset);
  const Footprint footprint(neighborhood);
  const auto run = [&] {
    // Labels can be written over the input only when both have the same element type. For other
    // pairs overInput has no effect on the call.
    if constexpr (std::is_same_v<T, L>) {
      if (overInput)
        return c.regions
                   ? labelRegions(input.view(), input.view(), footprint, c.background, c.threads)
                   : labelComponents(input.view(), input.view(), footprint, c.threads);
    }
    return c.regions ? labelRegions(input.view(), labels.view(), footprint, c.background, c.threads)
                     : labelComponents(input.view(), labels.view(), footprint, c.threads);
  };
  if (c.sizes.empty() || c.footprintRank != c.sizes.size() || !isSymmetric(c.offsets) ||
      std::is_same_v<L, bool> || std::is_floating_point_v<L>) {
    expectRefused(run);
    return;
  }
  std::vector<double> values;
  for (T pixel : pixels) values.push_back(static_cast<double>(pixel));
  std::size_t expectedCount = 0;
  const std::vector<std::int64_t> expected =
      model::floodFillModel(values, c.sizes, c.offsets, c.regions, c.background, expectedCount);
  // For int8 labels 127 components still fit and 128 must overflow.
  if (expectedCount > static_cast<std::size_t>(std::numeric_limits<L>::max())) {
    expectThrows<std::overflow_error>(run);
    // When the output is the input itself, the check on input is the one that shows nothing was
    // written.
    FUZZ_CHECK(labels.holds(untouched));
    FUZZ_CHECK(input.holds(pixels));
    return;
  }
  FUZZ_CHECK(run() == expectedCount);
  // The blocks are cut from pixels and not from input, which the call just made may have
  // overwritten with labels.
  if (in.below(2) == 0) checkFace(in, c, pixels, footprint, expected, expectedCount);
  std::vector<L> expectedLabels;
  for (std::int64_t label : expected) expectedLabels.push_back(static_cast<L>(label));
  expectWritten(input, pixels, labels, expectedLabels, overInput);
}

}  // namespace
}  // namespace zvneighborhood::ops

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zvneighborhood::ops;
  FuzzInput in(data, size);
  Case c;
  const ElementType inputType = fuzzing::anyElementType(in);
  // Mostly narrow integer labels, which small images can overflow.
  constexpr ElementType kLabelTypes[] = {ElementType::int8, ElementType::uint8, ElementType::int32,
                                         ElementType::int16, ElementType::int64};
  const ElementType labelType =
      in.below(8) == 0 ? fuzzing::anyElementType(in) : kLabelTypes[in.below(5)];
  const bool overInput = in.below(4) == 0;
  c.sizes = fuzzing::anySizes(in);
  const std::size_t imageRank = c.sizes.size();
  // One extra dimension in the footprint makes a rank mismatch, which check expects to be refused.
  c.footprintRank = in.below(32) == 0 ? imageRank + 1 : imageRank;
  const bool symmetric = in.below(16) != 0;
  const unsigned count = in.below(7);
  for (unsigned n = 0; n < count; ++n) {
    Offsets offset(c.footprintRank);
    for (std::int64_t& coordinate : offset) coordinate = anyOffset(in);
    c.offsets.push_back(offset);
    if (!symmetric) continue;
    // The first push_back stored a copy, so the same vector can be negated in place and added
    // again: (1, -2) is followed by (-1, 2). A zero offset is simply listed twice.
    for (std::int64_t& coordinate : offset) coordinate = -coordinate;
    c.offsets.push_back(offset);
  }
  c.regions = in.below(2) == 0;
  // Pixels are whole numbers from 0 to 3 or NaN, so -1 and 0.5 equal none of them and test regions
  // without any background pixel.
  constexpr double kBackgrounds[] = {0.0, 1.0, 2.0, -1.0, 0.5};
  c.background = kBackgrounds[in.below(5)];
  c.threads = fuzzing::anyThreadCount(in);
  fuzzing::dispatchElementTypes(inputType, labelType, [&](auto element, auto label) {
    check<decltype(element), decltype(label)>(in, c, overInput);
  });
  return 0;
}
