/*
 * Labels the connected components or the regions of an image and returns how many there are. The
 * public functions feed one template, whose regions flag selects whether runs are split by value
 * or only by foreground. It checks the arguments, dispatches on the input's element type, and
 * picks a labeller that works by pixels or by runs, judged on a sample of rows, with 32-bit
 * entries where they suffice. The labeller first counts the components; only when that count fits
 * the label type are the labels written. The overloads that return a Labelling allocate the image
 * and then call those that fill a view.
 */
#include "zvneighborhood/ops/Labelling.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/labelling/PixelLabeller.h"
#include "src/ops/regions/labelling/RowGrid.h"
#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunLabeller.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"

namespace zvneighborhood::ops {
namespace {

void checkLabelType(const char* operation, ElementType type) {
  if (type == ElementType::boolean || type == ElementType::float32 ||
      type == ElementType::float64)
    throw std::invalid_argument(std::string(operation) + ": labels must be of an integer type, not " +
                                elementTypeName(type));
}

// The count itself must be representable in L: 255 components fit unsigned 8-bit labels, 256 throw
// std::overflow_error.
template <class L>
void checkLabelsFit(const char* operation, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<L>::max()))
    throw std::overflow_error(std::string(operation) + ": " + std::to_string(count) +
                              " components do not fit labels of type " +
                              elementTypeName(ElementTypeOf<L>::value) +
                              " (insufficient bit-depth)");
}

// The order is fixed: label() finds the count, the count is checked against the label type, and
// only then does write() run, so a count that does not fit throws before write() touches the
// output.
template <class Labeller>
std::size_t labelWith(const char* operation, Labeller& labeller, const ImageView& labels) {
  const std::size_t count = labeller.label();
  dispatchElementType(labels.type(), [&](auto labelElement) {
    using L = decltype(labelElement);
    // The dispatch instantiates this body for the other element types as well, which must compile
    // though checkLabelType has already turned them away.
    if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>) {
      checkLabelsFit<L>(operation, count);
      labeller.template write<L>(labels);
    }
  });
  return count;
}

// Pixel by pixel beats runs once a run holds fewer than about this many
// pixels on average (noise); judged on a sample of rows.
constexpr std::size_t kPixelsPerShortRun = 3;
// Together these bound the sample to 16 * 4096 = 65536 pixels, however large the image.
constexpr std::size_t kSampledRows = 16;
constexpr std::size_t kSampledPixelsPerRow = 4096;

// Decides for the pixel labeller when true. The sampled runs of all rows are gathered in one
// vector, and their number is weighed against the pixels looked at.
template <class T, bool regions>
bool runsAreShort(const ConstImageView& input, const RunNeighborhood& neighborhood,
                  const Background<T>& background) {
  // Where the footprint does not connect the pixels of a run, runs cannot stand for them, whatever
  // their length.
  if (!neighborhood.runsAreConnected) return true;
  const RowGrid grid(input.sizes());
  const std::size_t rows = std::min(grid.numRows(), kSampledRows);
  const std::size_t n = std::min(grid.rowLength(), kSampledPixelsPerRow);
  std::vector<Run<std::size_t>> runs;
  std::vector<T> values;
  std::vector<std::size_t> coords;
  for (std::size_t s = 0; s < rows; ++s) {
    // Spreads the sample over the image: of 100 rows, the 16 taken are 0, 6, 12 and so on up to
    // 93. With 16 rows or fewer, each is taken once.
    grid.locate(grid.numRows() * s / rows, coords);
    const T* const pixels =
        static_cast<const T*>(input.data()) + RowGrid::rowOffset(coords, input.strides());
    if constexpr (regions)
      appendRegionRuns(pixels, input.strides()[0], n, true, background, runs, values);
    else
      appendForegroundRuns(pixels, input.strides()[0], n, true, runs);
  }
  // Background pixels count in the total too, so a sparse foreground tends towards runs. For 16
  // rows of 100 pixels, 534 runs are short (1602 > 1600) and 533 are not (1599).
  return runs.size() * kPixelsPerShortRun > rows * n;
}

// Chooses among four labellers: by pixels or by runs, each with 32-bit or size_t indices. The
// narrow types save memory, and the limits tested here keep them from overflowing.
template <class T, bool regions>
std::size_t labelElements(const char* operation, const ConstImageView& input,
                          const ImageView& labels, const RunNeighborhood& neighborhood,
                          const Background<T>& background, unsigned threads,
                          const Cancellation& cancellation) {
  StopCheck stop(cancellation);
  const std::size_t pixels = input.numPixels();
  // An empty image skips the sampling and goes to the run labeller below.
  if (pixels != 0 && runsAreShort<T, regions>(input, neighborhood, background)) {
    // Room for a forest entry per pixel and one per slab besides.
    if (pixels < std::numeric_limits<std::uint32_t>::max() / 2) {
      PixelLabeller<T, regions, std::uint32_t> labeller(input, neighborhood, background, threads, stop);
      return labelWith(operation, labeller, labels);
    }
    PixelLabeller<T, regions, std::size_t> labeller(input, neighborhood, background, threads, stop);
    return labelWith(operation, labeller, labels);
  }
  // Positions of runs lie within a row, so the row length decides here and not the number of
  // pixels: three billion pixels in rows of 1000 still use 32 bits. Testing for an empty image
  // first avoids reading its sizes.
  if (pixels == 0 || input.sizes()[0] <= std::numeric_limits<std::uint32_t>::max()) {
    RunLabeller<T, regions, std::uint32_t> labeller(input, neighborhood, background, threads, stop);
    return labelWith(operation, labeller, labels);
  }
  RunLabeller<T, regions, std::size_t> labeller(input, neighborhood, background, threads, stop);
  return labelWith(operation, labeller, labels);
}

// What does not depend on the element type, the checks and the run neighbourhood, is done once
// before the dispatch; only the background has to be converted to each T.
template <bool regions>
std::size_t label(const char* operation, const ConstImageView& input, const ImageView& labels,
                  const Footprint& connectivity, double background, unsigned threads,
                  const Cancellation& cancellation) {
  checkLocalOperation(operation, input, labels, connectivity);
  checkLabelType(operation, labels.type());
  const RunNeighborhood neighborhood(operation, connectivity, input.sizes());
  return dispatchElementType(input.type(), [&](auto element) {
    using T = decltype(element);
    const Background<T> backgroundElement(background);
    return labelElements<T, regions>(operation, input, labels, neighborhood, backgroundElement,
                                     threads, cancellation);
  });
}

}  // namespace

// Here the flag is false, so pixels of differing foreground values may share a component; the
// background is fixed at 0.
std::size_t labelComponents(const ConstImageView& input, const ImageView& labels,
                            const Footprint& connectivity, unsigned threads,
                            const Cancellation& cancellation) {
  return label<false>("labelComponents", input, labels, connectivity, 0.0, threads, cancellation);
}

Labelling labelComponents(const ConstImageView& input, const Footprint& connectivity,
                          ElementType labelType, unsigned threads,
                          const Cancellation& cancellation) {
  // Checked before the image is allocated, although the call below checks again, so an unsuitable
  // type fails without that cost.
  checkLabelType("labelComponents", labelType);
  Labelling result{Image(labelType, input.sizes()), 0};
  result.numComponents = labelComponents(input, result.labels.view(), connectivity, threads, cancellation);
  return result;
}

// Unlike labelComponents, this keeps neighbouring pixels of different values apart, and the caller
// names the background value.
std::size_t labelRegions(const ConstImageView& input, const ImageView& labels,
                         const Footprint& connectivity, double background, unsigned threads,
                         const Cancellation& cancellation) {
  return label<true>("labelRegions", input, labels, connectivity, background, threads,
                     cancellation);
}

Labelling labelRegions(const ConstImageView& input, const Footprint& connectivity,
                       double background, ElementType labelType, unsigned threads,
                       const Cancellation& cancellation) {
  checkLabelType("labelRegions", labelType);
  Labelling result{Image(labelType, input.sizes()), 0};
  // The view writes straight into the image held by result, so the labels need no copy; the count
  // replaces the initial 0 once labelling has succeeded.
  result.numComponents =
      labelRegions(input, result.labels.view(), connectivity, background, threads, cancellation);
  return result;
}

}  // namespace zvneighborhood::ops
