// The configurations of an image's 2 x 2 (x 2) windows, counted window row
// by window row: each row of windows reads the 2^(numDims - 1) image rows
// it spans (a single unset pixel, read without stepping, for those beyond
// the image), and each window's code joins the column of set bits at x - 1
// with the one at x; a bool image's contiguous rows eight windows at a time.

#include "zvneighborhood/ops/WindowConfigurations.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/measure/SlabReduction.h"

namespace zvneighborhood::ops {
namespace {

using Counts = std::vector<std::int64_t>;

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;  // byte k of a word, pixel x + k

constexpr std::size_t kLanes = 4;

// One row of windows of a bool image whose kCorners rows are contiguous (or
// beyond the image), eight windows a step: the eight columns' bits of a
// word of each row (bools are the bytes 0 and 1) joined into one word of
// column codes, and each window's code the byte of its column shifted up
// by one over the byte of the column before. The codes count into kLanes
// histograms in turn: most consecutive windows repeat one code (all set or
// all unset), and one counter's increments would wait on each other.
template <std::size_t kCorners>
void countBoolWindowRow(const bool* const* rows, const std::ptrdiff_t* steps, std::size_t width,
                        std::int64_t* lanes) {
  constexpr std::size_t kBins = std::size_t{1} << (2 * kCorners);
  std::uint64_t previous = 0;
  std::size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint64_t columns = 0;
    for (std::size_t corner = 0; corner < kCorners; ++corner) {
      if (!steps[corner]) continue;
      std::uint64_t word;
      std::memcpy(&word, rows[corner] + x, sizeof(word));
      columns |= word << (2 * corner);
    }
    const std::uint64_t codes = (columns << 1) | (columns << 8) | previous;
    previous = columns >> 56;
    for (std::size_t k = 0; k < 8; ++k) ++lanes[(k % kLanes) * kBins + ((codes >> (8 * k)) & 0xFF)];
  }
  for (; x < width; ++x) {
    std::uint64_t column = 0;
    for (std::size_t corner = 0; corner < kCorners; ++corner)
      column |= static_cast<std::uint64_t>(steps[corner] && rows[corner][x]) << (2 * corner);
    ++lanes[previous | (column << 1)];
    previous = column;
  }
  ++lanes[previous];
}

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
  const bool contiguous = strides[0] == 1;
  std::vector<std::int64_t> lanes(kLanes * counts.size(), 0);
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
    if constexpr (std::is_same_v<T, bool> && kLittleEndian) {
      if (contiguous) {
        if (corners == 1)
          countBoolWindowRow<1>(rows, steps, width, lanes.data());
        else if (corners == 2)
          countBoolWindowRow<2>(rows, steps, width, lanes.data());
        else
          countBoolWindowRow<4>(rows, steps, width, lanes.data());
        continue;
      }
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
  for (std::size_t lane = 0; lane < kLanes; ++lane)
    for (std::size_t code = 0; code < counts.size(); ++code) counts[code] += lanes[lane * counts.size() + code];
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
