/*
 * Binary erosion, dilation, opening, closing, propagation and hole filling. The overloads that
 * return an image allocate a bool one and hand its view to the overload that writes into an
 * output. That one checks the arguments, turns input and mask into bool images where needed, and
 * runs BinaryPass over them, once per step: opening is erosion then dilation, closing the reverse.
 * The truth ends up as 0 or 1 in the output's element type. Hole filling has its own path, by
 * components or by propagating the background.
 */
#include "zvneighborhood/ops/BinaryMorphology.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/IntermediateImage.h"
#include "src/ops/local/binary/BinaryPass.h"
#include "src/ops/regions/labelling/HolesByComponents.h"

namespace zvneighborhood::ops {
namespace {

// Whether view lies in memory as a new image of its sizes would.
bool columnMajor(const ConstImageView& view) {
  // A dimension of size 1 is never stepped along, so its stride does not matter: sizes 4, 1, 3
  // pass with strides 1, 99, 4.
  std::ptrdiff_t stride = 1;
  for (std::size_t k = 0; k < view.numDims(); ++k) {
    if (view.sizes()[k] > 1 && view.strides()[k] != stride) return false;
    stride *= static_cast<std::ptrdiff_t>(view.sizes()[k]);
  }
  return true;
}

bool byteSized(ElementType type) { return elementSize(type) == 1; }

// Writes input's truth (nonzero is true, unless negate) into truth, a
// column-major bool image of its sizes.
void truthInto(const ConstImageView& input, const ImageView& truth, bool negate = false) {
  // A one-byte element is zero exactly when its byte is, signed or not, so the bytes can be read
  // as unsigned here.
  if (byteSized(input.type()) && columnMajor(input)) {
    // The common case in one plain loop the compiler vectorizes.
    const auto* const source = static_cast<const std::uint8_t*>(input.data());
    auto* const target = static_cast<std::uint8_t*>(truth.data());
    const std::size_t count = input.numPixels();
    // Comparing with negate flips the truth when it is set: 7 gives 1 without it and 0 with it.
    for (std::size_t i = 0; i < count; ++i) target[i] = (source[i] != 0) != negate;
    return;
  }
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, bool>(
        input, input, truth,
        [negate](const T& value, const T&, bool& out) { out = (value != T(0)) != negate; });
  });
}

// input as a bool image the operation owns, which BinaryPass takes as a
// mask.
Image truthOf(const ConstImageView& input, bool negate = false) {
  Image truth(ElementType::boolean, input.sizes());
  truthInto(input, truth.view(), negate);
  return truth;
}

// input as a bool image read once, in memory reused between calls.
IntermediateImage intermediateTruthOf(const ConstImageView& input) {
  IntermediateImage truth(ElementType::boolean, input.sizes());
  truthInto(input, truth.view());
  return truth;
}

// Writes truth as 0 or 1 in the output's type, flipped when negate is set. The byte loop compares
// the stored byte with negate as a number, so truth must hold exactly 0 or 1: a byte of 255 would
// stay true under negate.
void writeTruth(const Image& truth, const ImageView& output, bool negate = false) {
  if (byteSized(output.type()) && columnMajor(output)) {
    const auto* const source = truth.data<std::uint8_t>();
    auto* const target = static_cast<std::uint8_t*>(output.data());
    const std::size_t count = output.numPixels();
    for (std::size_t i = 0; i < count; ++i) target[i] = source[i] != negate;
    return;
  }
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<bool, bool, T>(truth.view(), truth.view(), output,
                                    [negate](const bool& value, const bool&, T& out) {
                                      out = static_cast<T>(value != negate);
                                    });
  });
}

void checkBinary(const char* operation, const ConstImageView& input, const ConstImageView& output,
                 const Footprint& footprint, const std::optional<ConstImageView>& mask) {
  checkLocalOperation(operation, input, output, footprint);
  if (mask && mask->sizes() != input.sizes())
    throw std::invalid_argument(std::string(operation) +
                                ": the mask's sizes differ from the input's");
}

// The caller must keep the returned image alive while passes run, since BinaryPass stores a
// pointer to it.
std::optional<Image> maskTruth(const std::optional<ConstImageView>& mask) {
  if (!mask) return std::nullopt;
  return truthOf(*mask);
}

// Passes over a bool image until it comes back unchanged. Brent's cycle
// search keeps one earlier state, so that a cycle of more than one state is
// found after a few of its turns.
Image untilUnchanged(Image current, const BinaryPass& pass) {
  Image next(ElementType::boolean, current.sizes());
  Image saved = current;
  // With states A, B, A, B the saved state is A, then B after one pass; power becomes 2, and two
  // passes later current is B again and the cycle is found. Doubling power lets the saved state
  // get into the cycle and the search outlast its length.
  std::size_t power = 1, sinceSaved = 0;
  for (;;) {
    pass.apply(current, next);
    // Tested before the comparison with saved: a fixed point equals a state just saved and would
    // otherwise be reported as a cycle.
    if (sameTruth(current, next)) return current;
    std::swap(current, next);
    if (sameTruth(current, saved))
      throw std::runtime_error(
          "binary morphology: the passes cycle for ever (the footprint misses its centre)");
    if (++sinceSaved == power) {
      saved = current;
      power *= 2;
      sinceSaved = 0;
    }
  }
}

// scipy's iterations over a bool image: one pass, then the repeats.
Image iterate(const ConstImageView& input, const BinaryPass& pass, int iterations) {
  Image current(ElementType::boolean, input.sizes());
  // The full pass comes before any in-place repeat: it is the one that reads the border value, and
  // its changes seed the repeats.
  pass.apply(input, current.view());
  if (iterations == 1) return current;
  if (pass.holdsCentre()) {
    // Without a mask, repeats until nothing changes sweep a change across
    // the image in one raster sweep; through a mask's maze a sweep meets
    // little it can change, and the changed-pixel repeats visit each pixel
    // once instead.
    if (iterations < 1 && !pass.hasMask())
      pass.repeatUntilUnchanged(current);
    else
      pass.repeatFromChanges(current, differingPixels(input, current.view()),
                             iterations < 1 ? -1 : static_cast<long>(iterations) - 1);
    return current;
  }
  if (iterations < 1) return untilUnchanged(std::move(current), pass);
  Image next(ElementType::boolean, input.sizes());
  // done starts at 1 for the pass above: iterations of 3 makes two more here.
  for (int done = 1; done < iterations; ++done) {
    pass.apply(current, next);
    std::swap(current, next);
  }
  return current;
}

// iterate compares input with the first pass as bool pixels, so input must be a gapless bool
// image, as run's copies are.
Image morph(const ConstImageView& input, const Footprint& footprint, bool dilation,
            const BinaryOptions& options, const Image* mask) {
  const BinaryPass pass(footprint, dilation, options.borderValue, mask, options.threads,
                        options.cancellation);
  return iterate(input, pass, options.iterations);
}

// Runs steps (dilation true or false, in order) on the input's truth and
// writes the result.
void run(const char* operation, const ConstImageView& input, const ImageView& output,
         const Footprint& footprint, const BinaryOptions& options,
         std::initializer_list<bool> steps) {
  // Checked before the empty-image return, so that bad arguments throw for an empty image too.
  checkBinary(operation, input, output, footprint, options.mask);
  // Besides saving work, this keeps a zero first size from reaching the divisions by row length in
  // the repeats.
  if (input.numPixels() == 0) return;
  const std::optional<Image> mask = maskTruth(options.mask);
  // Signed bytes are left out on the input side: the minimum of -1 and 0 is -1, which would count
  // as true although a zero was read. The output may be of any one-byte type, as it receives 0 or
  // 1. The two must not overlap, because a masked pass reads input again after writing output.
  const bool bytesInAndOut =
      (input.type() == ElementType::boolean || input.type() == ElementType::uint8) &&
      columnMajor(input) && byteSized(output.type()) && columnMajor(output) &&
      !overlaps(input, output);
  if (steps.size() == 1 && options.iterations == 1 && bytesInAndOut) {
    // The common single pass, with no copy on either side.
    const BinaryPass pass(footprint, *steps.begin(), options.borderValue, mask ? &*mask : nullptr,
                          options.threads, options.cancellation);
    pass.apply(input, output);
    return;
  }
  // From here on the steps read this copy, and output is written after the last one, so memory
  // shared by input and output does not disturb the result.
  const IntermediateImage truth = intermediateTruthOf(input);
  std::optional<Image> result;
  // The options apply to each step: opening with 2 iterations erodes twice, then dilates twice,
  // with the same mask and border. From the second step on, the input is the result before it.
  for (const bool dilation : steps)
    result = morph(result ? result->view() : truth.view(), footprint, dilation, options,
                   mask ? &*mask : nullptr);
  writeTruth(*result, output);
}

Image newTruthImage(const ConstImageView& input) {
  return Image(ElementType::boolean, input.sizes());
}

}  // namespace

void binaryErosion(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                   const BinaryOptions& options) {
  run("binaryErosion", input, output, footprint, options, {false});
}

Image binaryErosion(const ConstImageView& input, const Footprint& footprint,
                    const BinaryOptions& options) {
  Image result = newTruthImage(input);
  binaryErosion(input, result.view(), footprint, options);
  return result;
}

void binaryDilation(const ConstImageView& input, const ImageView& output,
                    const Footprint& footprint, const BinaryOptions& options) {
  run("binaryDilation", input, output, footprint, options, {true});
}

Image binaryDilation(const ConstImageView& input, const Footprint& footprint,
                     const BinaryOptions& options) {
  Image result = newTruthImage(input);
  binaryDilation(input, result.view(), footprint, options);
  return result;
}

void binaryOpening(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                   const BinaryOptions& options) {
  run("binaryOpening", input, output, footprint, options, {false, true});
}

Image binaryOpening(const ConstImageView& input, const Footprint& footprint,
                    const BinaryOptions& options) {
  Image result = newTruthImage(input);
  binaryOpening(input, result.view(), footprint, options);
  return result;
}

void binaryClosing(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                   const BinaryOptions& options) {
  run("binaryClosing", input, output, footprint, options, {true, false});
}

Image binaryClosing(const ConstImageView& input, const Footprint& footprint,
                    const BinaryOptions& options) {
  Image result = newTruthImage(input);
  binaryClosing(input, result.view(), footprint, options);
  return result;
}

// Dilation repeated until nothing changes: true pixels spread through the mask, and pixels outside
// it keep the input's truth. A footprint without its centre may cycle, which throws
// std::runtime_error.
void binaryPropagation(const ConstImageView& input, const ImageView& output,
                       const Footprint& footprint, const std::optional<ConstImageView>& mask,
                       bool borderValue, unsigned threads, const Cancellation& cancellation) {
  BinaryOptions options;
  options.iterations = -1;
  options.mask = mask;
  options.borderValue = borderValue;
  options.threads = threads;
  options.cancellation = cancellation;
  run("binaryPropagation", input, output, footprint, options, {true});
}

Image binaryPropagation(const ConstImageView& input, const Footprint& footprint,
                        const std::optional<ConstImageView>& mask, bool borderValue,
                        unsigned threads, const Cancellation& cancellation) {
  Image result = newTruthImage(input);
  binaryPropagation(input, result.view(), footprint, mask, borderValue, threads, cancellation);
  return result;
}

void binaryFillHoles(const ConstImageView& input, const ImageView& output,
                     const Footprint& footprint, unsigned threads,
                     const Cancellation& cancellation) {
  checkBinary("binaryFillHoles", input, output, footprint, std::nullopt);
  if (input.numPixels() == 0) return;
  if (holesFillByComponents(footprint)) {
    if (input.type() == ElementType::boolean) {
      fillHolesByComponents(input, output, footprint, threads, cancellation);
    } else {
      const IntermediateImage truth = intermediateTruthOf(input);
      fillHolesByComponents(truth.view(), output, footprint, threads, cancellation);
    }
    return;
  }
  // The background reachable from outside: a propagation from nothing, with
  // a true border, through the false pixels.
  const Image background = truthOf(input, true);
  // Row 0 1 0 1 0 with a centred footprint of three has background 1 0 1 0 1. The true border
  // reaches the two ends, giving 1 0 0 0 1, and the walls stop it there; flipped on writing, the
  // row is 0 1 1 1 0.
  const BinaryPass pass(footprint, true, true, &background, threads, cancellation);
  const Image reached = iterate(newTruthImage(input).view(), pass, -1);
  writeTruth(reached, output, true);
}

Image binaryFillHoles(const ConstImageView& input, const Footprint& footprint, unsigned threads,
                      const Cancellation& cancellation) {
  Image result = newTruthImage(input);
  binaryFillHoles(input, result.view(), footprint, threads, cancellation);
  return result;
}

}  // namespace zvneighborhood::ops
