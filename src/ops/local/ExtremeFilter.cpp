/*
 * Gives each pixel the maximum or minimum over its footprint neighbors, after adding (maximum) or
 * subtracting (minimum) the footprint's values if it has any. extremeFilter passes ExtremeRows to
 * the row engine, whose settings and rows meet in that class. Its constructor settles the path for
 * all rows: the grouped kernel for flat footprints where it pays, otherwise flatRow or nonFlatRow,
 * which split a row into an interior for the vector kernel and border pixels taken term by term.
 * The non-flat path rewrites scratch buffers at every row, so an object cannot be shared between
 * threads.
 */
#include "src/ops/local/ExtremeFilter.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/RowFilter.h"
#include "src/ops/local/GroupedExtreme.h"

namespace zvneighborhood::ops {
namespace {

// What a pixel without any neighbor gets: the operation's neutral value.
template <class T>
T neutralValue(Extreme extreme) {
  // Floating types need the infinities: lowest() would beat a pixel of minus infinity. For uint8
  // the values are 0 for a maximum and 255 for a minimum.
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
    // Adding as unsigned makes an overflow wrap instead of being undefined: int8 100 + 100 gives
    // -56.
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return a + b;
  }
}

// Strict, and false when either side is NaN: a NaN candidate never wins, and a NaN already held as
// best stays.
bool beats(Extreme extreme, double candidate, double best) {
  return extreme == Extreme::maximum ? candidate > best : candidate < best;
}

struct ExtremeSetup {
  static constexpr bool kAnyOutputType = false;
  Extreme extreme;
};

// One thread's rows of a filter over elements of type T.
template <class T, class>
class ExtremeRows {
 public:
  using Work = T;
  using RowOut = T;

  ExtremeRows(const RowFilterCall& call, const ExtremeSetup& setup)
      : extreme_(setup.extreme),
        grouped_(call.layout, call.geometry.rowLength, extreme_, neutralValue<T>(extreme_)),
        wholeRowsGrouped_(!call.footprint.hasValues() && grouped_.pays()),
        extended_(!wholeRowsGrouped_ && extendedRowsPay(call)),
        cval_(castFromDouble<T>(call.options.cval)),
        rowLength_(call.geometry.rowLength),
        nonFlat_(call.footprint.hasValues()) {
    if (nonFlat_) {
      // scipy's arithmetic: the first term adds the value as a double, the
      // others add it converted to the element type.
      const double sign = extreme_ == Extreme::maximum ? 1.0 : -1.0;
      for (double value : call.footprint.values()) {
        // A minimum subtracts, so a footprint value of 3 is kept as -3 and later code only adds.
        termValues_.push_back(sign * value);
        addends_.push_back(castFromDouble<T>(sign * value));
      }
      listedAddends_ = RowBuffer<T>(addends_.size());
      extremes_ = RowBuffer<T>(rowLength_);
    }
  }

  RowEngineSettings<T> engineSettings() const {
    // The last setting is off for the grouped path, whose branch in row() tests
    // footprintRowPresent instead of rows.count.
    return {cval_, extended_, neutralValue<T>(extreme_), !wholeRowsGrouped_};
  }

  // 64-byte vectors over every neighbor of every pixel.
  static double vectorSteps(const RowFilterCall& call, const ExtremeSetup&) {
    // A million uint8 pixels with 9 neighbors make 140625 steps; float elements make four times as
    // many.
    return static_cast<double>(call.input.numPixels()) *
           static_cast<double>(call.footprint.numNeighbors()) * sizeof(T) / 64;
  }

  void row(const NeighborRows<T>& rows, T* destination) {
    if (wholeRowsGrouped_) {
      if (anyFootprintRow(rows))
        grouped_.wholeRow(rows, destination);
      else
        std::fill(destination, destination + rowLength_, neutralValue<T>(extreme_));
    } else if (rows.count == 0) {
      // Has to come before the non-flat branch, because nonFlatRow reads the first listed neighbor
      // unconditionally.
      std::fill(destination, destination + rowLength_, neutralValue<T>(extreme_));
    } else if (nonFlat_) {
      nonFlatRow(rows, destination);
    } else {
      flatRow(rows, destination);
    }
  }

 private:
  // Extended rows for flat filters when rows are copied anyway, or when the
  // border pixels, one term at a time (some 5 cycles each), would cost more
  // than the cache: a lookup per footprint row (some 30 cycles) and the
  // copy of the rows that enter it, about one per footprint row and
  // extent along dimension 1 (16 bytes a cycle, 20 to start).
  static bool extendedRowsPay(const RowFilterCall& call) {
    const FootprintLayout& layout = call.layout;
    if (call.footprint.hasValues()) return false;
    if (call.input.strides()[0] != 1) return true;
    const std::size_t reach = layout.before[0] + layout.after[0];
    const std::size_t rows = layout.rowOffsets.size();
    const std::size_t extent1 = layout.numDims > 1 ? layout.before[1] + layout.after[1] + 1 : 1;
    const std::size_t rowBytes = (call.geometry.rowLength + reach) * sizeof(T);
    // For uint8 rows of 1000 pixels with unit stride, a full 3 by 3 footprint costs 90 at the
    // border against 172 for the cache, so rows are not extended; a full 9 by 9 one costs 3240
    // against 353, so they are.
    const std::size_t borderCost = 5 * reach * call.footprint.numNeighbors();
    const std::size_t cacheCost = 30 * rows + (rows + extent1 - 1) / extent1 * (rowBytes / 16 + 20);
    return borderCost > cacheCost;
  }

  static bool anyFootprintRow(const NeighborRows<T>& rows) {
    for (std::size_t r = 0; r < rows.numFootprintRows; ++r)
      if (rows.footprintRowPresent[r]) return true;
    return false;
  }

  void flatRow(const NeighborRows<T>& rows, T* destination) {
    if (rows.interiorEnd > rows.interiorBegin)
      extremeOfRows<T>(extreme_, rows.rows, rows.shifts, nullptr, rows.count, destination,
                       rows.interiorBegin, rows.interiorEnd);
    forEachBorderPixel(rows, rowLength_, [&](std::size_t x) {
      // The first term is taken without a comparison, so a leading NaN is kept rather than losing
      // to the neutral value, which remains only when no term exists.
      bool any = false;
      T best = neutralValue<T>(extreme_);
      rows.forEachBorderTerm(x, [&](std::size_t, T value) {
        if (!any || (extreme_ == Extreme::maximum ? value > best : value < best)) best = value;
        any = true;
      });
      destination[x] = best;
    });
  }

  // Runs the kernel over all listed neighbors but the first, in type T, then compares its result
  // with the first neighbor's sum, made in double.
  void nonFlatRow(const NeighborRows<T>& rows, T* destination) {
    // The addends are stored by footprint neighbor, while the kernel needs them in the order of
    // this row's list.
    for (std::size_t i = 0; i < rows.count; ++i) listedAddends_[i] = addends_[rows.neighbors[i]];
    const double firstValue = termValues_[rows.neighbors[0]];
    if (rows.interiorEnd > rows.interiorBegin) {
      if (rows.count > 1)
        extremeOfRows<T>(extreme_, rows.rows + 1, rows.shifts + 1, listedAddends_.data() + 1,
                         rows.count - 1, extremes_.data(), rows.interiorBegin, rows.interiorEnd);
      const T* const firstRow = rows.rows[0];
      const std::ptrdiff_t firstShift = rows.shifts[0];
      for (std::size_t x = rows.interiorBegin; x < rows.interiorEnd; ++x) {
        double best =
            static_cast<double>(firstRow[static_cast<std::ptrdiff_t>(x) + firstShift]) + firstValue;
        // With a single neighbor the kernel has not run and extremes_ holds nothing for this row,
        // hence the second test of the count.
        if (rows.count > 1 && beats(extreme_, static_cast<double>(extremes_[x]), best))
          best = static_cast<double>(extremes_[x]);
        destination[x] = castFromDouble<T>(best);
      }
    }
    forEachBorderPixel(rows, rowLength_, [&](std::size_t x) {
      bool any = false;
      double best = 0.0;
      rows.forEachBorderTerm(x, [&](std::size_t i, T value) {
        if (!any) {
          // At a border pixel the first term present need not be the list's first neighbor, so its
          // value is looked up by i instead of using firstValue.
          best = static_cast<double>(value) + termValues_[rows.neighbors[i]];
          any = true;
          return;
        }
        // Later terms wrap in T: for a uint8 maximum, 250 with value 10 counts as 4 here, but as
        // 260 when it is the first term.
        const double term = static_cast<double>(wrappingAdd(value, listedAddends_[i]));
        if (beats(extreme_, term, best)) best = term;
      });
      destination[x] = any ? castFromDouble<T>(best) : neutralValue<T>(extreme_);
    });
  }

  // Members are initialized in this order, and grouped_, wholeRowsGrouped_ and extended_ each read
  // earlier ones, so the order must stay.
  Extreme extreme_;
  GroupedExtreme<T> grouped_;
  // The two-pass kernel covers every pixel of every row.
  bool wholeRowsGrouped_;
  bool extended_;
  T cval_;
  std::size_t rowLength_;
  bool nonFlat_;
  // Both vectors are indexed by footprint neighbor, listedAddends_ by position in the current
  // row's list and extremes_ by pixel; all four stay empty for flat footprints.
  std::vector<double> termValues_;
  std::vector<T> addends_;
  RowBuffer<T> listedAddends_;
  RowBuffer<T> extremes_;
};

}  // namespace

void extremeFilter(const ConstImageView& input, const ImageView& output,
                   const Footprint& footprint, Extreme extreme, const FilterOptions& options) {
  runRowFilter<ExtremeRows>(input, output, footprint, options, ExtremeSetup{extreme});
}

}  // namespace zvneighborhood::ops
