// Histograms of a whole image: integer values one bin each, or numpy's
// equal bins computed in single or double precision; rows walked in the
// measurements' fixed slabs, one count array per slab, added in order.

#include "zvneighborhood/ops/ImageHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/measure/RegionRows.h"
#include "src/ops/regions/measure/SlabReduction.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

using Counts = std::vector<std::int64_t>;

// Counts every pixel's bin, binOf(value) returning numBins for a value not
// counted, over the image's rows in slabs.
template <class T, class BinOf>
Counts countBins(const ConstImageView& image, std::size_t numBins, unsigned threads,
                 const Cancellation& cancellation, const BinOf& binOf) {
  const Regions whole = Regions::wholeImage(image.sizes());
  const RegionGeometry geometry(whole, &image);
  StopCheck stop(cancellation);
  return reduceOverSlabs<Counts>(
      geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength), threads, stop,
      [&] { return Counts(numBins + 1, 0); },
      [&](Counts& counts, std::size_t firstRow, std::size_t endRow) {
        walkRows<bool, T>(geometry, nullptr, image.data(), firstRow, endRow, stop,
                          [&](const RegionRow<bool, T>& row) {
          for (std::size_t x = 0; x < geometry.rowLength; ++x)
            ++counts[binOf(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride])];
        });
      },
      [](Counts& total, const Counts& part) {
        for (std::size_t k = 0; k < total.size(); ++k) total[k] += part[k];
      });
}

// The last entry gathered what was not counted.
Counts withoutUncounted(Counts counts) {
  counts.pop_back();
  return counts;
}

// numpy's rule for one value, in precision B: the truncated scaled offset,
// then corrected against the edges, which the scaling may miss by an ulp.
template <class B>
struct EqualBins {
  const std::vector<B>& edges;
  B first, last, scale;
  std::size_t numBins;

  std::size_t operator()(B value) const {
    if (!(value >= first && value <= last)) return numBins;
    auto bin = static_cast<std::size_t>(static_cast<B>(static_cast<B>(value - first) * scale));
    if (bin >= numBins) bin = numBins - 1;
    if (value < edges[bin]) --bin;
    if (bin + 1 < numBins && value >= edges[bin + 1]) ++bin;
    return bin;
  }
};

template <class B>
Counts equalBinCounts(const ConstImageView& image, const std::vector<double>& edgeValues, double scale,
                      unsigned threads, const Cancellation& cancellation) {
  const std::vector<B> edges(edgeValues.begin(), edgeValues.end());
  const EqualBins<B> bins{edges, edges.front(), edges.back(), static_cast<B>(scale), edges.size() - 1};
  return dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    return countBins<T>(image, bins.numBins, threads, cancellation,
                        [&](T value) { return bins(static_cast<B>(value)); });
  });
}

}  // namespace

Counts integerHistogram(const ConstImageView& image, std::int64_t lowest, std::size_t numBins,
                        unsigned threads, const Cancellation& cancellation) {
  if (numBins == 0) throw std::invalid_argument("integerHistogram: at least one bin");
  return dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    if constexpr (std::is_floating_point_v<T>) {
      throw std::invalid_argument("integerHistogram: the image must be of an integer or bool type");
      return Counts();
    } else {
      // Offsets modulo 2^64: a value below lowest wraps past every bin.
      const auto base = static_cast<std::uint64_t>(lowest);
      return withoutUncounted(countBins<T>(image, numBins, threads, cancellation, [&](T value) {
        const std::uint64_t offset =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) - base;
        return offset < numBins ? static_cast<std::size_t>(offset) : numBins;
      }));
    }
  });
}

Counts uniformHistogram(const ConstImageView& image, const std::vector<double>& edges, double scale,
                        BinPrecision precision, unsigned threads, const Cancellation& cancellation) {
  if (edges.size() < 2 || !std::is_sorted(edges.begin(), edges.end()) ||
      !std::all_of(edges.begin(), edges.end(), [](double e) { return std::isfinite(e); }) ||
      !std::isfinite(scale))
    throw std::invalid_argument("uniformHistogram: the edges must be at least two, ascending and finite");
  return withoutUncounted(precision == BinPrecision::float32
                              ? equalBinCounts<float>(image, edges, scale, threads, cancellation)
                              : equalBinCounts<double>(image, edges, scale, threads, cancellation));
}

}  // namespace zvneighborhood::ops
