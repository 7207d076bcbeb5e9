// Labels read at each pixel's feature, row by row (rows along dimension 0)
// in slabs of rows: the feature's subscripts times the labels' strides
// locate its label, with no division per pixel.

#include "zvneighborhood/ops/FeatureLabels.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"

namespace zvneighborhood::ops {
namespace {

// Gives each pixel the label stored at the pixel its feature names, or zero where the distance is
// over the limit or the feature lies outside the image. labelsAtFeatures has checkArguments refuse
// misfitting views first, because gatherRows casts the raw pointers and indexes the strides on the
// strength of those checks. It then picks the label and feature types and shares the rows out in
// slabs. A slab writes only its own rows' pixels but may read labels from anywhere in the image.
void checkArguments(const ConstImageView& labels, const ConstImageView& features, const ConstImageView& distances,
                    const ImageView& output) {
  std::vector<std::size_t> featureSizes = labels.sizes();
  // The subscripts lie along one added last dimension: labels of 5 by 7 need features of 5 by 7 by
  // 2.
  featureSizes.push_back(labels.numDims());
  if (labels.numDims() == 0 || features.sizes() != featureSizes || distances.sizes() != labels.sizes() ||
      output.sizes() != labels.sizes())
    throw std::invalid_argument("labelsAtFeatures: the features, distances and output must fit the labels' sizes");
  if (features.type() != ElementType::int32 && features.type() != ElementType::int64)
    throw std::invalid_argument("labelsAtFeatures: the features must be int32 or int64");
  if (distances.type() != ElementType::float64)
    throw std::invalid_argument("labelsAtFeatures: the distances must be float64");
  if (output.type() != labels.type())
    throw std::invalid_argument(std::string("labelsAtFeatures: an output of type ") + elementTypeName(output.type()) +
                                " for labels of type " + elementTypeName(labels.type()));
  const ConstImageView& written = output;
  // A feature can point at any pixel, so a label overwritten by one row could still be wanted by
  // another row or slab.
  if (overlaps(labels, written) || overlaps(features, written) || overlaps(distances, written))
    throw std::invalid_argument("labelsAtFeatures: the output overlaps an input");
}

template <class L, class F>
void gatherRows(const ConstImageView& labels, const ConstImageView& features, const ConstImageView& distances,
                double maxDistance, const ImageView& output, std::size_t firstRow, std::size_t endRow,
                StopCheck& stop) {
  const std::vector<std::size_t>& sizes = labels.sizes();
  const std::size_t numDims = sizes.size(), width = sizes[0];
  // The features have one dimension more than the labels, so index numDims is the last one: the
  // step from one subscript of a pixel to its next.
  const std::ptrdiff_t featureStep = features.strides()[numDims];
  const bool owner = stop.inOwnerThread();
  for (std::size_t row = firstRow; row < endRow; ++row) {
    stop.checkpoint(owner, width);
    std::ptrdiff_t featureAt = 0, distanceAt = 0, outputAt = 0;
    // Splits the row number into subscripts, dimension 1 running fastest: with sizes 10, 4, 3, row
    // 6 gives 6 % 4 = 2, then 6 / 4 = 1 and 1 % 3 = 1. With one dimension the loop does not run
    // and the offsets stay 0.
    for (std::size_t d = 1, rest = row; d < numDims; rest /= sizes[d], ++d) {
      const auto subscript = static_cast<std::ptrdiff_t>(rest % sizes[d]);
      featureAt += subscript * features.strides()[d];
      distanceAt += subscript * distances.strides()[d];
      outputAt += subscript * output.strides()[d];
    }
    const F* feature = static_cast<const F*>(features.data()) + featureAt;
    const double* distance = static_cast<const double*>(distances.data()) + distanceAt;
    L* target = static_cast<L*>(output.data()) + outputAt;
    for (std::size_t x = 0; x < width; ++x) {
      const auto at = static_cast<std::ptrdiff_t>(x);
      L label{};
      // A NaN distance compares false, so its pixel keeps the zero label and its subscripts are
      // not read.
      if (distance[at * distances.strides()[0]] <= maxDistance) {
        const F* subscripts = feature + at * features.strides()[0];
        std::ptrdiff_t labelAt = 0;
        std::size_t k = 0;
        for (; k < numDims; ++k) {
          // As unsigned, a negative subscript is past the size too.
          const auto s = static_cast<std::uint64_t>(static_cast<std::int64_t>(subscripts[static_cast<std::ptrdiff_t>(k) * featureStep]));
          if (s >= sizes[k]) break;
          labelAt += static_cast<std::ptrdiff_t>(s) * labels.strides()[k];
        }
        // A break above leaves k short of numDims, and the partial offset is then not used.
        if (k == numDims) label = static_cast<const L*>(labels.data())[labelAt];
      }
      target[at * output.strides()[0]] = label;
    }
  }
}

}  // namespace

void labelsAtFeatures(const ConstImageView& labels, const ConstImageView& features, const ConstImageView& distances,
                      double maxDistance, const ImageView& output, unsigned threads,
                      const Cancellation& cancellation) {
  checkArguments(labels, features, distances, output);
  // Sizes 5, 7 make 7 rows of 5 pixels. A size of zero in any dimension makes no rows, so
  // gatherRows does not take a remainder by zero.
  std::size_t numRows = labels.sizes()[0] ? 1 : 0;
  for (std::size_t d = 1; d < labels.numDims(); ++d) numRows *= labels.sizes()[d];
  StopCheck stop(cancellation);
  dispatchElementType(labels.type(), [&](auto labelElement) {
    using L = decltype(labelElement);
    runSlabs(numRows, threads, static_cast<double>(numRows * labels.sizes()[0]), stop,
             [&](std::size_t firstRow, std::size_t endRow) {
      // Chosen once per slab, outside the pixel loop; checkArguments has left int64 as the only
      // other type.
      if (features.type() == ElementType::int32)
        gatherRows<L, std::int32_t>(labels, features, distances, maxDistance, output, firstRow, endRow, stop);
      else
        gatherRows<L, std::int64_t>(labels, features, distances, maxDistance, output, firstRow, endRow, stop);
    });
  });
}

}  // namespace zvneighborhood::ops
