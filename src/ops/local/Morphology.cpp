#include "zvneighborhood/ops/Morphology.h"

#include <stdexcept>
#include <string>
#include <type_traits>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/IntermediateImage.h"
#include "src/ops/engine/OutputOverlap.h"
#include "src/ops/local/ExtremeFilter.h"

namespace zvneighborhood::ops {
namespace {

void checkMorphology(const char* operation, const ConstImageView& input,
                     const ConstImageView& output, const Footprint& footprint) {
  checkLocalOperation(operation, input, output, footprint);
  checkSameType(operation, input, output);
  if (footprint.numNeighbors() == 0)
    throw std::invalid_argument(std::string(operation) + ": the footprint has no neighbors");
  if (footprint.hasValues() && input.type() == ElementType::boolean)
    throw std::invalid_argument(std::string(operation) +
                                ": structure values need a numeric image, not bool");
}

// a - b as numpy subtracts: wrapping for integers; exclusive or for bool.
template <class T>
T difference(T a, T b) {
  if constexpr (std::is_same_v<T, bool>) {
    return a != b;
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
  } else {
    return a - b;
  }
}

void subtractInto(const ConstImageView& minuend, const ConstImageView& subtrahend,
                  const ImageView& output) {
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, T>(minuend, subtrahend, output,
                              [](const T& a, const T& b, T& out) { out = difference(a, b); });
  });
}

Image newImageLike(const ConstImageView& input) { return Image(input.type(), input.sizes()); }

IntermediateImage intermediateLike(const ConstImageView& input) {
  return IntermediateImage(input.type(), input.sizes());
}

}  // namespace

void greyErosion(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("greyErosion", input, output, footprint);
  extremeFilter(input, output, footprint, Extreme::minimum, options);
}

Image greyErosion(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  Image result = newImageLike(input);
  greyErosion(input, result.view(), footprint, options);
  return result;
}

void greyDilation(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                  const FilterOptions& options) {
  checkMorphology("greyDilation", input, output, footprint);
  extremeFilter(input, output, footprint.reflected(), Extreme::maximum, options);
}

Image greyDilation(const ConstImageView& input, const Footprint& footprint,
                   const FilterOptions& options) {
  Image result = newImageLike(input);
  greyDilation(input, result.view(), footprint, options);
  return result;
}

void greyOpening(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("greyOpening", input, output, footprint);
  const IntermediateImage eroded = intermediateLike(input);
  greyErosion(input, eroded.view(), footprint, options);
  greyDilation(eroded.view(), output, footprint, options);
}

Image greyOpening(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  Image result = newImageLike(input);
  greyOpening(input, result.view(), footprint, options);
  return result;
}

void greyClosing(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("greyClosing", input, output, footprint);
  const IntermediateImage dilated = intermediateLike(input);
  greyDilation(input, dilated.view(), footprint, options);
  greyErosion(dilated.view(), output, footprint, options);
}

Image greyClosing(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  Image result = newImageLike(input);
  greyClosing(input, result.view(), footprint, options);
  return result;
}

void whiteTopHat(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("whiteTopHat", input, output, footprint);
  const IntermediateImage opened = intermediateLike(input);
  greyOpening(input, opened.view(), footprint, options);
  writeAvoidingOverlap(input, output, [&](const ImageView& target) {
    subtractInto(input, opened.view(), target);
  });
}

Image whiteTopHat(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  Image result = newImageLike(input);
  whiteTopHat(input, result.view(), footprint, options);
  return result;
}

void blackTopHat(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("blackTopHat", input, output, footprint);
  const IntermediateImage closed = intermediateLike(input);
  greyClosing(input, closed.view(), footprint, options);
  writeAvoidingOverlap(input, output, [&](const ImageView& target) {
    subtractInto(closed.view(), input, target);
  });
}

Image blackTopHat(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  Image result = newImageLike(input);
  blackTopHat(input, result.view(), footprint, options);
  return result;
}

void morphologicalGradient(const ConstImageView& input, const ImageView& output,
                           const Footprint& footprint, const FilterOptions& options) {
  checkMorphology("morphologicalGradient", input, output, footprint);
  if (input.type() == ElementType::boolean)
    throw std::invalid_argument("morphologicalGradient: a bool image has no difference");
  const IntermediateImage dilated = intermediateLike(input);
  greyDilation(input, dilated.view(), footprint, options);
  const IntermediateImage eroded = intermediateLike(input);
  greyErosion(input, eroded.view(), footprint, options);
  subtractInto(dilated.view(), eroded.view(), output);
}

Image morphologicalGradient(const ConstImageView& input, const Footprint& footprint,
                            const FilterOptions& options) {
  Image result = newImageLike(input);
  morphologicalGradient(input, result.view(), footprint, options);
  return result;
}

}  // namespace zvneighborhood::ops
