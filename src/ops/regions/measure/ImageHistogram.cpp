// Histograms of a whole image: integer values one bin each, or numpy's
// equal bins computed in single or double precision; and the image's
// extremes. Rows walked in the measurements' fixed slabs, one accumulator
// per slab, joined in order.

#include "zvneighborhood/ops/ImageHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

template <class T>
struct Extremes {
  T least, greatest;
  bool any = false, nan = false;

  void join(const Extremes& other) {
    if (!other.any) return;
    least = any && least < other.least ? least : other.least;
    greatest = any && other.greatest < greatest ? greatest : other.greatest;
    any = true;
    nan = nan || other.nan;
  }
};

// The extremes of one lane of a row; a NaN is noted apart (it compares
// false either way). Plain values, which the compiler keeps in registers.
template <class T>
struct Lane {
  T least, greatest;
  bool nan = false;

  void take(T value) {
    least = value < least ? value : least;
    greatest = greatest < value ? value : greatest;
    if constexpr (std::is_floating_point_v<T>) nan |= value != value;
  }
};

// A row's extremes over four lanes in turn, so that each comparison need
// not wait on the one before.
template <class T>
void joinRow(Extremes<T>& extremes, const T* values, std::ptrdiff_t stride, std::size_t length) {
  Lane<T> a{values[0], values[0]}, b = a, c = a, d = a;
  std::size_t x = 0;
  for (; x + 4 <= length; x += 4, values += 4 * stride) {
    a.take(values[0]);
    b.take(values[stride]);
    c.take(values[2 * stride]);
    d.take(values[3 * stride]);
  }
  for (; x < length; ++x, values += stride) a.take(*values);
  for (const Lane<T>& lane : {a, b, c, d})
    extremes.join(Extremes<T>{lane.least, lane.greatest, true, lane.nan});
}

}  // namespace

void imageExtremes(const ConstImageView& image, const ImageView& extremes, unsigned threads,
                   const Cancellation& cancellation) {
  if (image.numPixels() == 0) throw std::invalid_argument("imageExtremes: the image is empty");
  if (extremes.type() != image.type() || extremes.numPixels() != 2 || extremes.numDims() != 1)
    throw std::invalid_argument("imageExtremes: extremes must be two elements of the image's type");
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    const Regions whole = Regions::wholeImage(image.sizes());
    const RegionGeometry geometry(whole, &image);
    StopCheck stop(cancellation);
    const Extremes<T> found = reduceOverSlabs<Extremes<T>>(
        geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength), threads, stop,
        [] { return Extremes<T>{}; },
        [&](Extremes<T>& part, std::size_t firstRow, std::size_t endRow) {
          walkRows<bool, T>(geometry, nullptr, image.data(), firstRow, endRow, stop,
                            [&](const RegionRow<bool, T>& row) {
            if (row.valueStride == 1) joinRow(part, row.values, 1, geometry.rowLength);
            else joinRow(part, row.values, row.valueStride, geometry.rowLength);
          });
        },
        [](Extremes<T>& total, const Extremes<T>& part) { total.join(part); });
    T* out = static_cast<T*>(extremes.data());
    const std::ptrdiff_t step = extremes.strides()[0];
    if constexpr (std::is_floating_point_v<T>) {
      if (found.nan) {
        out[0] = out[step] = std::numeric_limits<T>::quiet_NaN();
        return;
      }
    }
    out[0] = found.least;
    out[step] = found.greatest;
  });
}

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
