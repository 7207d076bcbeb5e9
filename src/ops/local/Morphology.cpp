/*
 * Builds grey-scale morphology from one primitive, the minimum or maximum filter over a footprint.
 * Erosion and dilation run that filter directly, opening and closing chain the two through an
 * intermediate image, and the top-hats and the gradient subtract such results pixel by pixel. Each
 * operation has a form that writes into the caller's output and one that allocates an image like
 * the input and passes it to the first form. The writing forms check their arguments before they
 * allocate or filter, and the operations they call check again under their own names.
 */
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
  // A minimum or maximum over no terms has no value, and extremeOfRows requires a count of at
  // least 1.
  if (footprint.numNeighbors() == 0)
    throw std::invalid_argument(std::string(operation) + ": the footprint has no neighbors");
  if (footprint.hasValues() && input.type() == ElementType::boolean)
    throw std::invalid_argument(std::string(operation) +
                                ": structure values need a numeric image, not bool");
}

// a - b as numpy subtracts: wrapping for integers; exclusive or for bool.
template <class T>
T difference(T a, T b) {
  // This branch must come before the integral one: bool counts as integral, but std::make_unsigned
  // does not accept it.
  if constexpr (std::is_same_v<T, bool>) {
    return a != b;
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    // Unsigned arithmetic keeps a signed overflow defined, and the outer cast to U undoes the
    // promotion of narrow types to int. In uint8, 3 - 5 becomes 254.
    return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
  } else {
    return a - b;
  }
}

// The output's type alone picks T, so all three images must have that type; checkSameType and
// intermediateLike ensure it for the callers here.
void subtractInto(const ConstImageView& minuend, const ConstImageView& subtrahend,
                  const ImageView& output) {
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, T>(minuend, subtrahend, output,
                              [](const T& a, const T& b, T& out) { out = difference(a, b); });
  });
}

IntermediateImage intermediateLike(const ConstImageView& input) {
  return IntermediateImage(input.type(), input.sizes());
}

// The operations' common form: into an output, or into a new image.
using GreyOperation = void (*)(const ConstImageView&, const ImageView&, const Footprint&,
                               const FilterOptions&);

// The operations' names are overloaded, and the GreyOperation parameter selects the form that
// writes into an output, so the forms that call this do not recurse into themselves.
Image newResult(GreyOperation operation, const ConstImageView& input, const Footprint& footprint,
                const FilterOptions& options) {
  Image result(input.type(), input.sizes());
  operation(input, result.view(), footprint, options);
  return result;
}

// second on what first makes of input: an opening or a closing.
void composition(const char* name, GreyOperation first, GreyOperation second,
                 const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  // Checked here first, so that a bad argument is reported under the composed operation's name and
  // before the intermediate is allocated.
  checkMorphology(name, input, output, footprint);
  const IntermediateImage between = intermediateLike(input);
  first(input, between.view(), footprint, options);
  // The input has been read in full by now, so an output that overlaps it cannot disturb this
  // step.
  second(between.view(), output, footprint, options);
}

// The difference between input and what smoothing makes of it, taken so
// that it is not negative: a top-hat.
void topHat(const char* name, GreyOperation smoothing, bool smoothedFirst,
            const ConstImageView& input, const ImageView& output, const Footprint& footprint,
            const FilterOptions& options) {
  checkMorphology(name, input, output, footprint);
  const IntermediateImage smoothed = intermediateLike(input);
  smoothing(input, smoothed.view(), footprint, options);
  // Unlike in composition, the last step still reads the input, so an output that shares its
  // memory needs this detour.
  writeAvoidingOverlap(input, output, [&](const ImageView& target) {
    // An opening flattens peaks and a closing fills pits, so the order differs. With a flat
    // footprint wider than the detail, a lone 9 among 2s opens to 2 and gives 9 - 2 = 7; a lone 1
    // among 5s closes to 5 and gives 5 - 1 = 4. Swapped, the first would wrap to 249 in uint8. For
    // bool the order does not matter.
    if (smoothedFirst)
      subtractInto(smoothed.view(), input, target);
    else
      subtractInto(input, smoothed.view(), target);
  });
}

}  // namespace

void greyErosion(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  checkMorphology("greyErosion", input, output, footprint);
  extremeFilter(input, output, footprint, Extreme::minimum, options);
}

Image greyErosion(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  return newResult(greyErosion, input, footprint, options);
}

void greyDilation(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                  const FilterOptions& options) {
  checkMorphology("greyDilation", input, output, footprint);
  // The reflection keeps openings and closings in place under an asymmetric footprint. With
  // offsets 0 and +1, eroding a bright pair at pixels 3 and 4 leaves pixel 3; dilating with
  // offsets 0 and -1 restores 3 and 4, while the unreflected footprint would give 2 and 3.
  extremeFilter(input, output, footprint.reflected(), Extreme::maximum, options);
}

Image greyDilation(const ConstImageView& input, const Footprint& footprint,
                   const FilterOptions& options) {
  return newResult(greyDilation, input, footprint, options);
}

void greyOpening(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  composition("greyOpening", greyErosion, greyDilation, input, output, footprint, options);
}

Image greyOpening(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  return newResult(greyOpening, input, footprint, options);
}

void greyClosing(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  composition("greyClosing", greyDilation, greyErosion, input, output, footprint, options);
}

Image greyClosing(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  return newResult(greyClosing, input, footprint, options);
}

void whiteTopHat(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  topHat("whiteTopHat", greyOpening, false, input, output, footprint, options);
}

Image whiteTopHat(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  return newResult(whiteTopHat, input, footprint, options);
}

void blackTopHat(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                 const FilterOptions& options) {
  topHat("blackTopHat", greyClosing, true, input, output, footprint, options);
}

Image blackTopHat(const ConstImageView& input, const Footprint& footprint,
                  const FilterOptions& options) {
  return newResult(blackTopHat, input, footprint, options);
}

void morphologicalGradient(const ConstImageView& input, const ImageView& output,
                           const Footprint& footprint, const FilterOptions& options) {
  checkMorphology("morphologicalGradient", input, output, footprint);
  // The top-hats accept bool through the exclusive or in difference; the gradient refuses it,
  // before either intermediate is allocated.
  if (input.type() == ElementType::boolean)
    throw std::invalid_argument("morphologicalGradient: a bool image has no difference");
  const IntermediateImage dilated = intermediateLike(input);
  greyDilation(input, dilated.view(), footprint, options);
  const IntermediateImage eroded = intermediateLike(input);
  greyErosion(input, eroded.view(), footprint, options);
  // Both operands are intermediates, so the output may overlap the input without
  // writeAvoidingOverlap. The difference can exceed a signed type's range and then wraps: in int8,
  // 100 - (-100) gives -56.
  subtractInto(dilated.view(), eroded.view(), output);
}

Image morphologicalGradient(const ConstImageView& input, const Footprint& footprint,
                            const FilterOptions& options) {
  return newResult(morphologicalGradient, input, footprint, options);
}

}  // namespace zvneighborhood::ops
