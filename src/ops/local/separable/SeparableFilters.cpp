/*
 * Checks the arguments of weighted and box line filters, then runs them one dimension at a time.
 * Each requested pass becomes a LinePass, and runSeparable gets that list with a callback that
 * builds the kernel for a pass index. The checks on images and passes come before that call, so a
 * bad pass throws before filtering starts. The one-dimensional forms wrap a single pass, so their
 * errors carry the name of the separable function.
 */
#include "zvneighborhood/ops/SeparableFilters.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/LineFilter.h"
#include "src/ops/local/separable/CorrelationLine.h"
#include "src/ops/local/separable/MeanLine.h"

namespace zvneighborhood::ops {
namespace {

void checkImages(const std::string& name, const ConstImageView& input, const ImageView& output) {
  if (input.numDims() == 0)
    throw std::invalid_argument(name + ": the image needs at least one dimension");
  if (output.sizes() != input.sizes())
    throw std::invalid_argument(name + ": the output's sizes differ from the input's");
  if (output.type() == ElementType::boolean)
    throw std::invalid_argument(name + ": a bool output (pass its bytes as uint8)");
}

void checkPass(const std::string& name, const ConstImageView& input, std::size_t dimension,
               std::size_t size, std::ptrdiff_t origin) {
  if (dimension >= input.numDims())
    throw std::invalid_argument(name + ": dimension " + std::to_string(dimension) +
                                " of an image of " + std::to_string(input.numDims()));
  // Tested before the origin, as size - 1 would wrap around for 0. An empty weights vector ends up
  // here too.
  if (size == 0) throw std::invalid_argument(name + ": a window of 0 pixels");
  const auto half = static_cast<std::ptrdiff_t>(size / 2);
  // Size 4 allows origins -2 to 1, size 5 allows -2 to 2. Within these bounds the window's reach
  // before and after the pixel cannot go negative, which the unsigned results in linePass rely on.
  if (origin < -half || origin > static_cast<std::ptrdiff_t>(size - 1) - half)
    throw std::invalid_argument(name + ": origin " + std::to_string(origin) +
                                " puts the pixel outside its window of " + std::to_string(size));
}

// Expects arguments that checkPass has accepted. The reaches add up to size - 1: size 5 with
// origin 1 gives 3 before and 1 after.
LinePass<double, double> linePass(std::size_t dimension, std::size_t size, std::ptrdiff_t origin,
                                  BoundaryMode mode, double cval, double workPerPixel) {
  LinePass<double, double> pass;
  pass.axis = dimension;
  pass.before = CorrelationLine::before(size, origin);
  pass.after = CorrelationLine::after(size, origin);
  pass.mode = mode;
  pass.cval = cval;
  pass.workPerPixel = workPerPixel;
  return pass;
}

}  // namespace

void correlateSeparable(const ConstImageView& input, const ImageView& output,
                        const std::vector<LineWeights>& passes, const FilterOptions& options) {
  const std::string name = "correlateSeparable";
  checkImages(name, input, output);
  if (passes.empty()) throw std::invalid_argument(name + ": no pass");
  std::vector<LinePass<double, double>> linePasses;
  for (const LineWeights& p : passes) {
    checkPass(name, input, p.dimension, p.weights.size(), p.origin);
    // A vector step holds 8 doubles; a symmetric term takes two operations.
    linePasses.push_back(linePass(p.dimension, p.weights.size(), p.origin, p.mode, options.cval,
                                  static_cast<double>(p.weights.size()) / 8));
  }
  // The callback looks up passes by the index of linePasses, so both lists must keep the same
  // order and length.
  runSeparable(input, output, linePasses, output.type(), options, [&](std::size_t p) {
    return CorrelationLine(passes[p].weights, passes[p].origin);
  });
}

void correlate1d(const ConstImageView& input, const ImageView& output,
                 const std::vector<double>& weights, std::size_t dimension, std::ptrdiff_t origin,
                 const FilterOptions& options) {
  // The mode is copied into the pass because passes take theirs from there, while cval still comes
  // from options.
  correlateSeparable(input, output, {LineWeights{dimension, weights, origin, options.mode}},
                     options);
}

void uniformFilter(const ConstImageView& input, const ImageView& output,
                   const std::vector<LineBox>& passes, const FilterOptions& options) {
  const std::string name = "uniformFilter";
  checkImages(name, input, output);
  if (passes.empty()) throw std::invalid_argument(name + ": no pass");
  std::vector<LinePass<double, double>> linePasses;
  for (const LineBox& p : passes) {
    checkPass(name, input, p.dimension, p.size, p.origin);
    // The work estimate is constant because a running mean costs the same whatever the window's
    // size, unlike the correlation's, which grows with its weights.
    linePasses.push_back(linePass(p.dimension, p.size, p.origin, p.mode, options.cval, 0.5));
    linePasses.back().interleaveContiguous = true;  // sixteen chains of sums side by side
  }
  runSeparable(input, output, linePasses, output.type(), options, [&](std::size_t p) {
    // Taking before from the line pass keeps the kernel's step back to its window start equal to
    // the reach the pass declares.
    return MeanLine(passes[p].size, linePasses[p].before);
  });
}

void uniformFilter1d(const ConstImageView& input, const ImageView& output, std::size_t size,
                     std::size_t dimension, std::ptrdiff_t origin, const FilterOptions& options) {
  uniformFilter(input, output, {LineBox{dimension, size, origin, options.mode}}, options);
}

}  // namespace zvneighborhood::ops
