#include "src/ops/local/ExtremeFilter.h"

#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/local/GroupedExtreme.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/RowEngine.h"
#include "src/ops/engine/SlabThreads.h"

namespace zvneighborhood::ops {
namespace {

// What a pixel without any neighbor gets: the operation's neutral value.
template <class T>
T neutralValue(Extreme extreme) {
  if constexpr (std::is_floating_point_v<T>) {
    return extreme == Extreme::maximum ? -std::numeric_limits<T>::infinity()
                                       : std::numeric_limits<T>::infinity();
  } else {
    return extreme == Extreme::maximum ? std::numeric_limits<T>::lowest()
                                       : std::numeric_limits<T>::max();
  }
}

// Non-flat filters refuse bool images; the bool form only keeps the
// template whole.
template <class T>
T wrappingAdd(T a, T b) {
  if constexpr (std::is_same_v<T, bool>) {
    return a || b;
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return a + b;
  }
}

bool beats(Extreme extreme, double candidate, double best) {
  return extreme == Extreme::maximum ? candidate > best : candidate < best;
}

// One thread's rows of a filter over elements of type T.
template <class T>
class ExtremeRows {
 public:
  ExtremeRows(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
              const FootprintLayout& layout, const RowGeometry& geometry, Extreme extreme,
              const FilterOptions& options)
      : output_(output),
        extreme_(extreme),
        kernelType_(input.type()),
        grouped_(layout, geometry.rowLength, input.type(), extreme, neutralValue<T>(extreme)),
        wholeRowsGrouped_(!footprint.hasValues() && grouped_.pays()),
        extended_(!wholeRowsGrouped_ && extendedRowsPay(input, footprint, layout, geometry)),
        engine_(input, layout, geometry, castFromDouble<T>(options.cval), extended_,
                neutralValue<T>(extreme), !wholeRowsGrouped_),
        rowLength_(geometry.rowLength),
        rowBuffer_(output.strides()[0] == 1 ? 0 : rowLength_),
        nonFlat_(footprint.hasValues()) {
    if (nonFlat_) {
      // scipy's arithmetic: the first term adds the value as a double, the
      // others add it converted to the element type.
      const double sign = extreme == Extreme::maximum ? 1.0 : -1.0;
      for (double value : footprint.values()) {
        termValues_.push_back(sign * value);
        addends_.push_back(castFromDouble<T>(sign * value));
      }
      listedAddends_ = RowBuffer<T>(addends_.size());
      extremes_ = RowBuffer<T>(rowLength_);
    }
  }

  // Extended rows for flat filters when rows are copied anyway, or when the
  // border pixels, one term at a time (some 5 cycles each), would cost more
  // than the cache: a lookup per footprint row (some 30 cycles) and the
  // copy of the rows that enter it, about one per footprint row and
  // extent along dimension 1 (16 bytes a cycle, 20 to start).
  static bool extendedRowsPay(const ConstImageView& input, const Footprint& footprint,
                              const FootprintLayout& layout, const RowGeometry& geometry) {
    if (footprint.hasValues()) return false;
    if (input.strides()[0] != 1) return true;
    const std::size_t reach = layout.before[0] + layout.after[0];
    const std::size_t rows = layout.rowOffsets.size();
    const std::size_t extent1 = layout.numDims > 1 ? layout.before[1] + layout.after[1] + 1 : 1;
    const std::size_t rowBytes = (geometry.rowLength + reach) * sizeof(T);
    const std::size_t borderCost = 5 * reach * footprint.numNeighbors();
    const std::size_t cacheCost = 30 * rows + (rows + extent1 - 1) / extent1 * (rowBytes / 16 + 20);
    return borderCost > cacheCost;
  }

  void run(std::size_t firstRow, std::size_t endRow, StopCheck& stop) {
    engine_.run(firstRow, endRow, stop,
                [this](const NeighborRows<T>& rows, const std::vector<std::size_t>& coords) {
                  T* const row = outputRow(coords);
                  T* const destination = rowBuffer_.empty() ? row : rowBuffer_.data();
                  if (wholeRowsGrouped_) {
                    if (anyFootprintRow(rows))
                      grouped_.wholeRow(rows, destination);
                    else
                      for (std::size_t x = 0; x < rowLength_; ++x)
                        destination[x] = neutralValue<T>(extreme_);
                  } else if (rows.count == 0) {
                    for (std::size_t x = 0; x < rowLength_; ++x)
                      destination[x] = neutralValue<T>(extreme_);
                  } else if (nonFlat_) {
                    nonFlatRow(rows, destination);
                  } else {
                    flatRow(rows, destination);
                  }
                  if (!rowBuffer_.empty())
                    for (std::size_t x = 0; x < rowLength_; ++x)
                      row[static_cast<std::ptrdiff_t>(x) * output_.strides()[0]] = destination[x];
                });
  }

 private:
  static bool anyFootprintRow(const NeighborRows<T>& rows) {
    for (std::size_t r = 0; r < rows.numFootprintRows; ++r)
      if (rows.footprintRowPresent[r]) return true;
    return false;
  }

  T* outputRow(const std::vector<std::size_t>& coords) const {
    std::ptrdiff_t offset = 0;
    for (std::size_t k = 1; k < coords.size(); ++k)
      offset += static_cast<std::ptrdiff_t>(coords[k]) * output_.strides()[k];
    return static_cast<T*>(output_.data()) + offset;
  }

  // Calls each(x) for the pixels of the row outside [begin, end).
  template <class Each>
  void forBorderPixels(const NeighborRows<T>& rows, Each&& each) const {
    const std::size_t leftEnd = rows.interiorBegin < rowLength_ ? rows.interiorBegin : rowLength_;
    for (std::size_t x = 0; x < leftEnd; ++x) each(x);
    const std::size_t rightBegin = rows.interiorEnd > leftEnd ? rows.interiorEnd : leftEnd;
    for (std::size_t x = rightBegin; x < rowLength_; ++x) each(x);
  }

  void flatRow(const NeighborRows<T>& rows, T* destination) {
    if (rows.interiorEnd > rows.interiorBegin)
      extremeOfRows(kernelType_, extreme_, reinterpret_cast<const void* const*>(rows.rows),
                    rows.shifts, nullptr, rows.count, destination, rows.interiorBegin,
                    rows.interiorEnd);
    forBorderPixels(rows, [&](std::size_t x) {
      bool any = false;
      T best = neutralValue<T>(extreme_);
      rows.forEachBorderTerm(x, [&](std::size_t, T value) {
        if (!any || (extreme_ == Extreme::maximum ? value > best : value < best)) best = value;
        any = true;
      });
      destination[x] = best;
    });
  }

  void nonFlatRow(const NeighborRows<T>& rows, T* destination) {
    for (std::size_t i = 0; i < rows.count; ++i) listedAddends_[i] = addends_[rows.neighbors[i]];
    const double firstValue = termValues_[rows.neighbors[0]];
    if (rows.interiorEnd > rows.interiorBegin) {
      if (rows.count > 1)
        extremeOfRows(kernelType_, extreme_, reinterpret_cast<const void* const*>(rows.rows + 1),
                      rows.shifts + 1, listedAddends_.data() + 1, rows.count - 1,
                      extremes_.data(), rows.interiorBegin, rows.interiorEnd);
      const T* const firstRow = rows.rows[0];
      const std::ptrdiff_t firstShift = rows.shifts[0];
      for (std::size_t x = rows.interiorBegin; x < rows.interiorEnd; ++x) {
        double best =
            static_cast<double>(firstRow[static_cast<std::ptrdiff_t>(x) + firstShift]) + firstValue;
        if (rows.count > 1 && beats(extreme_, static_cast<double>(extremes_[x]), best))
          best = static_cast<double>(extremes_[x]);
        destination[x] = castFromDouble<T>(best);
      }
    }
    forBorderPixels(rows, [&](std::size_t x) {
      bool any = false;
      double best = 0.0;
      rows.forEachBorderTerm(x, [&](std::size_t i, T value) {
        if (!any) {
          best = static_cast<double>(value) + termValues_[rows.neighbors[i]];
          any = true;
          return;
        }
        const double term = static_cast<double>(wrappingAdd(value, listedAddends_[i]));
        if (beats(extreme_, term, best)) best = term;
      });
      destination[x] = any ? castFromDouble<T>(best) : neutralValue<T>(extreme_);
    });
  }

  const ImageView output_;  // a copy, as the engine's tables
  Extreme extreme_;
  ElementType kernelType_;
  GroupedExtreme<T> grouped_;
  // The two-pass kernel covers every pixel of every row.
  bool wholeRowsGrouped_;
  bool extended_;
  RowEngine<T, T> engine_;
  std::size_t rowLength_;
  RowBuffer<T> rowBuffer_;
  bool nonFlat_;
  std::vector<double> termValues_;
  std::vector<T> addends_;
  RowBuffer<T> listedAddends_;
  RowBuffer<T> extremes_;
};

void filterInto(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                Extreme extreme, const FilterOptions& options) {
  const FootprintLayout layout(footprint);
  const RowGeometry geometry(input, layout, options.mode);
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    // 64-byte vectors over every neighbor of every pixel.
    const double vectorSteps = static_cast<double>(input.numPixels()) *
                               static_cast<double>(footprint.numNeighbors()) * sizeof(T) / 64;
    StopCheck stop(options.cancellation);
    runSlabs(geometry.numRows, options.threads, vectorSteps, stop, [&](std::size_t first, std::size_t end) {
      ExtremeRows<T> rows(input, output, footprint, layout, geometry, extreme, options);
      rows.run(first, end, stop);
    });
  });
}

}  // namespace

void extremeFilter(const ConstImageView& input, const ImageView& output,
                   const Footprint& footprint, Extreme extreme, const FilterOptions& options) {
  if (input.numPixels() == 0) return;
  if (!overlaps(input, output)) {
    filterInto(input, output, footprint, extreme, options);
    return;
  }
  Image result(input.type(), input.sizes());
  filterInto(input, result.view(), footprint, extreme, options);
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    forEachElementOf<T, T, T>(result.view(), result.view(), output,
                              [](const T& value, const T&, T& out) { out = value; });
  });
}

}  // namespace zvneighborhood::ops
