/*
 * Describes one binary morphology run as data and carries it out in two ways. binaryModel computes
 * the expected bits from the case alone with the full-pass model, while runBinaryOperation sends
 * the same case to the library through views and options that the caller supplies. The caller must
 * therefore hand over a mask and options that agree with the case, or the two results answer
 * different questions.
 */
#ifndef ZVNEIGHBORHOOD_TESTS_OPS_BINARYOPERATIONS_H
#define ZVNEIGHBORHOOD_TESTS_OPS_BINARYOPERATIONS_H

// The binary morphology operations by name, a case of one of them, and its
// full-pass model: what the random tests and the fuzzers pick from.

#include <optional>
#include <string>
#include <vector>

#include "BinaryModel.h"
#include "zvneighborhood/ops/BinaryMorphology.h"

namespace zvneighborhood::ops {

// The order is shared with kBinaryOperationNames, which is indexed by the enumerator's value.
enum class BinaryOperation { erosion, dilation, opening, closing, propagation, fillHoles };
inline const char* const kBinaryOperationNames[] = {"erosion", "dilation",    "opening",
                                                    "closing", "propagation", "fillHoles"};

// The mask is kept as bits here and binaryModel reads only these; a caller has to turn them into
// an image and set options.mask for the library run.
struct BinaryCase {
  std::vector<std::size_t> sizes;
  Footprint footprint;
  BinaryOperation operation;
  BinaryOptions options;
  model::Bits input;
  std::optional<model::Bits> mask;
  std::string description;
};

inline model::Bits binaryModel(const BinaryCase& c) {
  // The border value and the mask are the same in every step, so both halves of an opening or
  // closing are masked.
  const auto step = [&](const model::Bits& in, bool dilation, int iterations) {
    return model::binaryIterated(in, c.sizes, c.footprint, dilation, c.options.borderValue, c.mask,
                                 iterations);
  };
  const int n = c.options.iterations;
  switch (c.operation) {
    case BinaryOperation::erosion:
      return step(c.input, false, n);
    case BinaryOperation::dilation:
      return step(c.input, true, n);
    case BinaryOperation::opening:
      return step(step(c.input, false, n), true, n);
    case BinaryOperation::closing:
      return step(step(c.input, true, n), false, n);
    case BinaryOperation::propagation:
      // Ignores options.iterations: propagation is a dilation repeated until it is stable.
      return step(c.input, true, -1);
    case BinaryOperation::fillHoles:
      break;
  }
  // Grows truth from the border through the false pixels, then inverts what was reached. With
  // offsets -1, 0 and 1, the row 0 1 0 1 0 has background 1 0 1 0 1, reached 1 0 0 0 1 and result
  // 0 1 1 1 0.
  model::Bits background(c.input.size());
  for (std::size_t i = 0; i < background.size(); ++i) background[i] = !c.input[i];
  model::Bits reached = model::binaryIterated(model::Bits(c.input.size(), 0), c.sizes, c.footprint,
                                              true, true, background, -1);
  for (std::uint8_t& bit : reached) bit = !bit;
  return reached;
}

// Reads the operation and footprint from the case but the options from the argument, so thread
// count and mask can vary between runs. Propagation does not use options.iterations, and hole
// filling uses only options.threads.
inline void runBinaryOperation(const BinaryCase& c, const ConstImageView& input,
                               const ImageView& output, const BinaryOptions& options) {
  switch (c.operation) {
    case BinaryOperation::erosion:
      return binaryErosion(input, output, c.footprint, options);
    case BinaryOperation::dilation:
      return binaryDilation(input, output, c.footprint, options);
    case BinaryOperation::opening:
      return binaryOpening(input, output, c.footprint, options);
    case BinaryOperation::closing:
      return binaryClosing(input, output, c.footprint, options);
    case BinaryOperation::propagation:
      return binaryPropagation(input, output, c.footprint, options.mask, options.borderValue,
                               options.threads);
    case BinaryOperation::fillHoles:
      return binaryFillHoles(input, output, c.footprint, options.threads);
  }
}

}  // namespace zvneighborhood::ops

#endif
