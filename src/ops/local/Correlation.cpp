#include "zvneighborhood/ops/Correlation.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/RowFilter.h"
#include "src/ops/local/RowKernels.h"

namespace zvneighborhood::ops {
namespace {

struct SumSetup {
  static constexpr bool kAnyOutputType = true;
  std::vector<double> weights;
};

// One thread's rows of a weighted sum over input elements of type In into
// output elements of type Out. The sums are made in double, or rounded to
// float by the kernel for a float output.
template <class In, class Out>
class WeightedSumRows {
 public:
  using Work = double;
  using RowOut = std::conditional_t<std::is_same_v<Out, float>, float, double>;

  WeightedSumRows(const RowFilterCall& call, const SumSetup& setup)
      : weights_(setup.weights),
        cval_(call.options.cval),
        skipMode_(call.geometry.mode == BoundaryMode::skip),
        rowLength_(call.geometry.rowLength),
        listedWeights_(weights_.size()),
        unitWeights_(true) {
    for (double weight : weights_) unitWeights_ = unitWeights_ && weight == 1.0;
  }

  // Rows are converted to double anyway; extended, they spare the border
  // its one-at-a-time path, except in skip mode, where a left out term is
  // not the same as adding 0 (the sum's zero sign).
  RowEngineSettings<double> engineSettings() const { return {cval_, !skipMode_, 0.0, true}; }

  // Double lanes over every neighbor of every pixel.
  static double vectorSteps(const RowFilterCall& call, const SumSetup&) {
    return static_cast<double>(call.input.numPixels()) *
           static_cast<double>(call.footprint.numNeighbors() + 1) / 8;
  }

  void row(const NeighborRows<double>& rows, RowOut* sums) {
    for (std::size_t i = 0; i < rows.count; ++i) listedWeights_[i] = weights_[rows.neighbors[i]];
    if (rows.interiorEnd > rows.interiorBegin)
      weightedSumOfRows(rows.rows, rows.shifts, unitWeights_ ? nullptr : listedWeights_.data(),
                        rows.count, sums, rows.interiorBegin, rows.interiorEnd);
    forEachBorderPixel(rows, rowLength_, [&](std::size_t x) {
      double sum = 0.0;
      rows.forEachBorderTerm(x, [&](std::size_t i, double value) {
        sum += listedWeights_[i] * value;
      });
      sums[x] = static_cast<RowOut>(sum);
    });
  }

 private:
  const std::vector<double>& weights_;
  double cval_;
  bool skipMode_;
  std::size_t rowLength_;
  std::vector<double> listedWeights_;
  bool unitWeights_;  // 1 * v is v: the kernel skips the products
};

void weightedSum(const char* operation, const ConstImageView& input, const ImageView& output,
                 const Footprint& footprint, const FilterOptions& options) {
  checkLocalOperation(operation, input, output, footprint);
  if (output.type() == ElementType::boolean)
    throw std::invalid_argument(std::string(operation) + ": a bool output cannot hold a sum");
  SumSetup setup;
  setup.weights = footprint.hasValues() ? footprint.values()
                                        : std::vector<double>(footprint.numNeighbors(), 1.0);
  runRowFilter<WeightedSumRows>(input, output, footprint, options, setup);
}

}  // namespace

void correlate(const ConstImageView& input, const ImageView& output, const Footprint& weights,
               const FilterOptions& options) {
  weightedSum("correlate", input, output, weights, options);
}

Image correlate(const ConstImageView& input, const Footprint& weights, ElementType outputType,
                const FilterOptions& options) {
  Image result(outputType, input.sizes());
  correlate(input, result.view(), weights, options);
  return result;
}

void convolve(const ConstImageView& input, const ImageView& output, const Footprint& weights,
              const FilterOptions& options) {
  weightedSum("convolve", input, output, weights.reflected(), options);
}

Image convolve(const ConstImageView& input, const Footprint& weights, ElementType outputType,
               const FilterOptions& options) {
  Image result(outputType, input.sizes());
  convolve(input, result.view(), weights, options);
  return result;
}

}  // namespace zvneighborhood::ops
