/*
 * Numbers the connected components of a binary image, or the connected regions of equal value in a
 * label image. The overloads that return a Labelling allocate the labels and call those that fill
 * a view; these go through label, which checks the arguments and picks the element type and
 * position width, to labelWith, which runs the labeller. Components are counted before any label
 * is written, so a label type that is too narrow throws before write runs.
 */
#include "zvneighborhood/ops/Labelling.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "src/ops/Arguments.h"
#include "src/ops/ElementDispatch.h"
#include "src/ops/labelling/RunLabeller.h"
#include "src/ops/labelling/RunNeighborhood.h"

namespace zvneighborhood::ops {
namespace {

// Lists the refused types one by one, so a new element type that is not an integer has to be added
// here.
void checkLabelType(const char* operation, ElementType type) {
  if (type == ElementType::boolean || type == ElementType::float32 ||
      type == ElementType::float64)
    throw std::invalid_argument(std::string(operation) + ": labels must be of an integer type, not " +
                                elementTypeName(type));
}

template <class L>
void checkLabelsFit(const char* operation, std::size_t count) {
  // Labels count up from 1, so the count is also the largest label: 255 components fit in uint8,
  // 256 throw.
  if (count > static_cast<std::size_t>(std::numeric_limits<L>::max()))
    throw std::overflow_error(std::string(operation) + ": " + std::to_string(count) +
                              " components do not fit labels of type " +
                              elementTypeName(ElementTypeOf<L>::value) +
                              " (insufficient bit-depth)");
}

template <class T, bool regions, class Position>
std::size_t labelWith(const char* operation, const ConstImageView& input, const ImageView& labels,
                      const RunNeighborhood& neighborhood, const Background<T>& background,
                      unsigned threads, const Cancellation& cancellation) {
  // StopCheck takes the thread that constructs it as the one that polls, so it is made here, in
  // the caller's thread, before the labeller gets it.
  StopCheck stop(cancellation);
  RunLabeller<T, regions, Position> labeller(input, neighborhood, background, threads, stop);
  const std::size_t count = labeller.label();
  dispatchElementType(labels.type(), [&](auto labelElement) {
    using L = decltype(labelElement);
    // The lambda is compiled for every element type; this keeps write from being instantiated for
    // those that checkLabelType has already refused.
    if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>) {
      checkLabelsFit<L>(operation, count);
      labeller.template write<L>(labels);
    }
  });
  return count;
}

template <bool regions>
std::size_t label(const char* operation, const ConstImageView& input, const ImageView& labels,
                  const Footprint& connectivity, double background, unsigned threads,
                  const Cancellation& cancellation) {
  checkLocalOperation(operation, input, labels, connectivity);
  checkLabelType(operation, labels.type());
  const RunNeighborhood neighborhood(operation, connectivity, input.sizes());
  return dispatchElementType(input.type(), [&](auto element) {
    using T = decltype(element);
    // A background that T cannot hold, such as 300 or 0.5 for uint8, matches no pixel.
    const Background<T> backgroundElement(background);
    // A run's end is one past its last pixel and can equal the row length, so that length itself
    // must fit the 32-bit position.
    if (input.numPixels() == 0 || input.sizes()[0] <= std::numeric_limits<std::uint32_t>::max())
      return labelWith<T, regions, std::uint32_t>(operation, input, labels, neighborhood,
                                                  backgroundElement, threads, cancellation);
    return labelWith<T, regions, std::size_t>(operation, input, labels, neighborhood,
                                              backgroundElement, threads, cancellation);
  });
}

}  // namespace

std::size_t labelComponents(const ConstImageView& input, const ImageView& labels,
                            const Footprint& connectivity, unsigned threads,
                            const Cancellation& cancellation) {
  return label<false>("labelComponents", input, labels, connectivity, 0.0, threads, cancellation);
}

Labelling labelComponents(const ConstImageView& input, const Footprint& connectivity,
                          ElementType labelType, unsigned threads,
                          const Cancellation& cancellation) {
  // Checked before the image is allocated; label checks again for callers that bring their own
  // view.
  checkLabelType("labelComponents", labelType);
  Labelling result{Image(labelType, input.sizes()), 0};
  result.numComponents = labelComponents(input, result.labels.view(), connectivity, threads, cancellation);
  return result;
}

// A NaN background matches the NaN pixels of a float image and nothing in an integer one.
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
  result.numComponents =
      labelRegions(input, result.labels.view(), connectivity, background, threads, cancellation);
  return result;
}

}  // namespace zvneighborhood::ops
