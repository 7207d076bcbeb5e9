// The configurations of an image's 2 x 2 (x 2) windows, counted window row
// by window row: each row of windows reads the 2^(numDims - 1) image rows
// it spans (a single unset pixel, read without stepping, for those beyond
// the image), and each window's code joins the column of set bits at x - 1
// with the one at x.

#include "zvneighborhood/ops/WindowConfigurations.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/measure/SlabReduction.h"

namespace zvneighborhood::ops {
namespace {

using Counts = std::vector<std::int64_t>;

template <class T>
void countWindowRows(const ConstImageView& image, std::size_t firstRow, std::size_t endRow, StopCheck& stop,
                     Counts& counts) {
  const std::vector<std::size_t>& sizes = image.sizes();
  const std::vector<std::ptrdiff_t>& strides = image.strides();
  const std::size_t numDims = sizes.size(), width = sizes[0], corners = std::size_t{1} << (numDims - 1);
  const T* data = static_cast<const T*>(image.data());
  static const T unset{};
  const T* rows[4];
  std::ptrdiff_t steps[4];
  const bool owner = stop.inOwnerThread();
  for (std::size_t windowRow = firstRow; windowRow < endRow; ++windowRow) {
    stop.checkpoint(owner, width + 1);
    // The window row's subscripts along dimensions 1 and up, each 0 to size.
    std::size_t upper[2] = {0, 0}, rest = windowRow;
    for (std::size_t d = 1; d < numDims; ++d) {
      upper[d - 1] = rest % (sizes[d] + 1);
      rest /= sizes[d] + 1;
    }
    for (std::size_t corner = 0; corner < corners; ++corner) {
      std::ptrdiff_t offset = 0;
      bool inside = true;
      for (std::size_t d = 1; d < numDims; ++d) {
        // Subscript upper - 1 + bit, as unsigned: -1 wraps past the size.
        const std::size_t at = upper[d - 1] + ((corner >> (d - 1)) & 1) - 1;
        inside = inside && at < sizes[d];
        offset += static_cast<std::ptrdiff_t>(at) * strides[d];
      }
      rows[corner] = inside ? data + offset : &unset;
      steps[corner] = inside ? strides[0] : 0;
    }
    unsigned previous = 0;
    for (std::size_t x = 0; x < width; ++x) {
      unsigned column = 0;
      for (std::size_t corner = 0; corner < corners; ++corner)
        column |= static_cast<unsigned>(rows[corner][static_cast<std::ptrdiff_t>(x) * steps[corner]] > T(0))
                  << (2 * corner);
      ++counts[previous | (column << 1)];
      previous = column;
    }
    ++counts[previous];
  }
}

}  // namespace

Counts windowConfigurations(const ConstImageView& image, unsigned threads, const Cancellation& cancellation) {
  const std::size_t numDims = image.numDims();
  if (numDims < 1 || numDims > 3)
    throw std::invalid_argument("windowConfigurations: the image must have 1 to 3 dimensions");
  std::size_t numRows = 1;
  for (std::size_t d = 1; d < numDims; ++d) numRows *= image.sizes()[d] + 1;
  const std::size_t numBins = std::size_t{1} << (std::size_t{1} << numDims);
  StopCheck stop(cancellation);
  return dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    return reduceOverSlabs<Counts>(
        numRows, static_cast<double>(numRows * (image.sizes()[0] + 1)), threads, stop,
        [&] { return Counts(numBins, 0); },
        [&](Counts& counts, std::size_t firstRow, std::size_t endRow) {
          countWindowRows<T>(image, firstRow, endRow, stop, counts);
        },
        [](Counts& total, const Counts& part) {
          for (std::size_t k = 0; k < total.size(); ++k) total[k] += part[k];
        });
  });
}

}  // namespace zvneighborhood::ops
