#include "zvneighborhood/ops/Correlation.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/RowEngine.h"
#include "src/ops/local/RowKernels.h"
#include "src/ops/engine/SlabThreads.h"

namespace zvneighborhood::ops {
namespace {

// One thread's rows of a weighted sum over input elements of type In into
// output elements of type Out. The sums are made in a double row and then
// converted.
template <class In, class Out>
class WeightedSumRows {
 public:
  WeightedSumRows(const ConstImageView& input, const ImageView& output,
                  const std::vector<double>& weights, const FootprintLayout& layout,
                  const RowGeometry& geometry, double cval)
      : output_(output),
        weights_(weights),
        // Rows are converted to double anyway; extended, they spare the
        // border its one-at-a-time path, except in skip mode, where a left
        // out term is not the same as adding 0 (the sum's zero sign).
        engine_(input, layout, geometry, cval, geometry.mode != BoundaryMode::skip),
        rowLength_(geometry.rowLength),
        sums_(rowLength_),
        listedWeights_(weights.size()),
        unitWeights_(true) {
    for (double weight : weights) unitWeights_ = unitWeights_ && weight == 1.0;
  }

  void run(std::size_t firstRow, std::size_t endRow, StopCheck& stop) {
    engine_.run(firstRow, endRow, stop,
                [this](const NeighborRows<double>& rows, const std::vector<std::size_t>& coords) {
                  std::ptrdiff_t offset = 0;
                  for (std::size_t k = 1; k < coords.size(); ++k)
                    offset += static_cast<std::ptrdiff_t>(coords[k]) * output_.strides()[k];
                  Out* const row = static_cast<Out*>(output_.data()) + offset;
                  const std::ptrdiff_t stride = output_.strides()[0];
                  // A contiguous float row takes its sums straight from the
                  // kernel, spared a pass through the double row.
                  if constexpr (std::is_same_v<Out, float>) {
                    if (stride == 1) {
                      sumRow(rows, row);
                      return;
                    }
                  }
                  sumRow(rows, sums_.data());
                  for (std::size_t x = 0; x < rowLength_; ++x)
                    row[static_cast<std::ptrdiff_t>(x) * stride] = castFromDouble<Out>(sums_[x]);
                });
  }

 private:
  // Sum is double, or float for sums rounded to nearest.
  template <class Sum>
  void sumRow(const NeighborRows<double>& rows, Sum* sums) {
    for (std::size_t i = 0; i < rows.count; ++i) listedWeights_[i] = weights_[rows.neighbors[i]];
    if (rows.interiorEnd > rows.interiorBegin)
      weightedSumOfRows(rows.rows, rows.shifts, unitWeights_ ? nullptr : listedWeights_.data(),
                        rows.count, sums, rows.interiorBegin, rows.interiorEnd);
    auto border = [&](std::size_t x) {
      double sum = 0.0;
      rows.forEachBorderTerm(x, [&](std::size_t i, double value) {
        sum += listedWeights_[i] * value;
      });
      sums[x] = static_cast<Sum>(sum);
    };
    const std::size_t leftEnd = rows.interiorBegin < rowLength_ ? rows.interiorBegin : rowLength_;
    for (std::size_t x = 0; x < leftEnd; ++x) border(x);
    const std::size_t rightBegin = rows.interiorEnd > leftEnd ? rows.interiorEnd : leftEnd;
    for (std::size_t x = rightBegin; x < rowLength_; ++x) border(x);
  }

  const ImageView output_;  // a copy, as the engine's tables
  const std::vector<double>& weights_;
  RowEngine<In, double> engine_;
  std::size_t rowLength_;
  std::vector<double> sums_;
  std::vector<double> listedWeights_;
  bool unitWeights_;  // 1 * v is v: the kernel skips the products
};

void sumInto(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
             const FilterOptions& options) {
  const FootprintLayout layout(footprint);
  const RowGeometry geometry(input, layout, options.mode);
  const std::vector<double> weights =
      footprint.hasValues() ? footprint.values() : std::vector<double>(footprint.numNeighbors(), 1.0);
  dispatchElementType(input.type(), [&](auto inTag) {
    using In = decltype(inTag);
    dispatchElementType(output.type(), [&](auto outTag) {
      using Out = decltype(outTag);
      // Double lanes over every neighbor of every pixel.
      const double vectorSteps = static_cast<double>(input.numPixels()) *
                                 static_cast<double>(footprint.numNeighbors() + 1) / 8;
      StopCheck stop(options.cancellation);
      runSlabs(geometry.numRows, options.threads, vectorSteps, stop, [&](std::size_t first, std::size_t end) {
        WeightedSumRows<In, Out> rows(input, output, weights, layout, geometry, options.cval);
        rows.run(first, end, stop);
      });
    });
  });
}

void weightedSum(const char* operation, const ConstImageView& input, const ImageView& output,
                 const Footprint& footprint, const FilterOptions& options) {
  checkLocalOperation(operation, input, output, footprint);
  if (output.type() == ElementType::boolean)
    throw std::invalid_argument(std::string(operation) + ": a bool output cannot hold a sum");
  if (input.numPixels() == 0) return;
  if (!overlaps(input, output)) {
    sumInto(input, output, footprint, options);
    return;
  }
  Image result(output.type(), output.sizes());
  sumInto(input, result.view(), footprint, options);
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, T>(result.view(), result.view(), output,
                              [](const T& value, const T&, T& out) { out = value; });
  });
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
