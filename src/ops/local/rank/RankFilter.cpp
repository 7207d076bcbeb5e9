#include "zvneighborhood/ops/RankFilters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/RowFilter.h"
#include "src/ops/local/rank/ColumnHistograms.h"
#include "src/ops/local/rank/HistogramKey.h"
#include "src/ops/local/rank/NetworkKernels.h"
#include "src/ops/local/rank/RankLevels.h"
#include "src/ops/local/rank/RankRule.h"
#include "src/ops/local/rank/SelectionNetwork.h"
#include "src/ops/local/rank/SlidingHistogram.h"
#include "src/ops/local/rank/UniformShifts.h"
#include "src/ops/local/rank/UnconvertedCval.h"

namespace zvneighborhood::ops {
namespace {

// Windows up to these sizes go through a selection network, one vector of
// pixels at a time; 8- and 16-bit windows above it slide a histogram along
// the row, wider ones slide one over the ranks of the image's levels
// (per-pixel selection is left for skip mode's shrunken windows).
constexpr std::size_t kNetworkLimitNarrow = 25;
constexpr std::size_t kNetworkLimitWide = 256;

template <class T>
constexpr bool kHistogramType = sizeof(T) <= 2;

// The element types whose histograms slide: the narrow ones, and the ranks
// of wider ones' levels.
template <class T>
constexpr bool kSlidingType = kHistogramType<T> || std::is_same_v<T, std::uint32_t>;

// 8-bit windows of footprints this many rows high, whose rows all hold one
// run of shifts, go through column histograms, while their memory per
// thread stays within the limit.
constexpr std::size_t kColumnHistogramRows = 8;
constexpr std::size_t kColumnHistogramBytes = std::size_t{64} << 20;

// The histogram's element type: bool's bytes rank as uint8 (and types too
// wide for a histogram name uint8 only to keep the class whole).
template <class T>
using HistogramElement =
    std::conditional_t<kSlidingType<T> && !std::is_same_v<T, bool>, T, std::uint8_t>;

// The order that sorts NaN after every number.
struct OrderedBefore {
  template <class T>
  bool operator()(T a, T b) const {
    if constexpr (std::is_floating_point_v<T>)
      // Bitwise, so that searches compile without branches.
      return static_cast<int>(a < b) |
             (static_cast<int>(std::isnan(b)) & static_cast<int>(!std::isnan(a)));
    else
      return a < b;
  }
};

template <class T>
T selectRank(T* values, std::size_t count, std::size_t rank) {
  std::nth_element(values, values + rank, values + count, OrderedBefore());
  return values[rank];
}

struct RankSetup {
  static constexpr bool kAnyOutputType = false;
  const RankRule& rule;
  std::size_t rank;  // of the full footprint
  // Nonzero when the uint32 image holds ranks below it, of another image's levels.
  std::size_t numLevels = 0;
};

// One thread's rows of a rank filter over elements of type T.
template <class T, class>
class RankRows {
 public:
  using Work = T;
  using RowOut = T;

  RankRows(const RowFilterCall& call, const RankSetup& setup)
      : layout_(call.layout),
        rule_(setup.rule),
        fullCount_(call.layout.neighborRow.size()),
        fullRank_(setup.rank),
        skipMode_(call.options.mode == BoundaryMode::skip),
        cval_(castFromDouble<T>(call.options.cval)),
        rowLength_(call.geometry.rowLength),
        window_(fullCount_),
        order_(fullCount_) {
    if constexpr (kSlidingType<T>) {
      if (fullCount_ > kNetworkLimitNarrow && (kHistogramType<T> || setup.numLevels != 0)) {
        if (setup.numLevels != 0)
          histogram_.emplace_back(setup.numLevels);
        else if (!startColumnHistograms(call))
          histogram_.emplace_back();
        runs_.resize(fullCount_);
      }
    }
  }

  // A histogram slides over rows extended by the mode, so that no pixel
  // selects alone; skip mode's windows shrink at the border and cannot.
  RowEngineSettings<T> engineSettings() const {
    return {cval_, !histogram_.empty() && !skipMode_, T(), true};
  }

  // The job's size in 64-byte vector operations, for the thread count: a
  // network's comparators over vectors of pixels, or the scalar work of the
  // histogram (about two updates per footprint row) and of selection.
  static double vectorSteps(const RowFilterCall& call, const RankSetup& setup) {
    const auto pixels = static_cast<double>(call.input.numPixels());
    const std::size_t count = call.footprint.numNeighbors();
    if (count <= (kHistogramType<T> ? kNetworkLimitNarrow : kNetworkLimitWide))
      return pixels * static_cast<double>(selectionNetworkTable(count, setup.rank).size) *
             sizeof(T) / 64;
    return kHistogramType<T> ? pixels * static_cast<double>(count) / 4
                             : pixels * static_cast<double>(count);
  }

  void row(const NeighborRows<T>& rows, T* destination) { filterRow(rows, destination); }

 private:
  std::size_t rankFor(std::size_t count) const {
    return skipMode_ ? rule_.rankFor(count) : fullRank_;
  }

  using Key = HistogramKey<HistogramElement<T>>;

  bool startColumnHistograms(const RowFilterCall& call) {
    const std::size_t numRows = call.layout.rowOffsets.size();
    const ShiftRange range = uniformShifts(call.layout);
    if (sizeof(T) != 1 || skipMode_ || !range.uniform || numRows < kColumnHistogramRows ||
        fullCount_ > ColumnHistograms::kMaxCount)
      return false;
    const auto width = static_cast<std::size_t>(range.last - range.first + 1);
    const std::size_t numColumns = rowLength_ + width - 1;
    if (numColumns * (ColumnHistograms::bytesPerColumn() + numRows) > kColumnHistogramBytes)
      return false;
    columns_.emplace_back(numColumns, width, numRows);
    firstShift_ = range.first;
    numColumns_ = numColumns;
    keys_ = RowBuffer<std::uint8_t>(rowLength_);
    return true;
  }

  // The whole row through the column histograms, the border's columns
  // mapped by the mode.
  void columnRow(const NeighborRows<T>& rows, std::size_t rank, T* destination) {
    const std::uint8_t cvalKey = static_cast<std::uint8_t>(Key::of(cval_));
    columns_.front().holdSources(
        rows.footprintRowSources, rows.numFootprintRows, [&](std::size_t r, std::uint8_t* keys) {
          const auto* source = reinterpret_cast<const HistogramElement<T>*>(rows.footprintRows[r]);
          const bool constant = rows.footprintRowSources[r] == NeighborRows<T>::kConstantSource;
          const auto length = static_cast<std::ptrdiff_t>(rowLength_);
          const std::ptrdiff_t end = firstShift_ + static_cast<std::ptrdiff_t>(numColumns_);
          for (std::ptrdiff_t x = firstShift_; x < end; ++x) {
            std::ptrdiff_t at = x;
            if (x < 0 || x >= length) at = (*rows.dim0Map)[x];
            keys[x - firstShift_] = constant || at < 0
                                        ? cvalKey
                                        : static_cast<std::uint8_t>(Key::of(source[at]));
          }
        });
    columns_.front().rankAlongRow(rank, keys_.data());
    auto* out = reinterpret_cast<HistogramElement<T>*>(destination);
    for (std::size_t x = 0; x < rowLength_; ++x) out[x] = Key::value(keys_[x]);
  }

  void filterRow(const NeighborRows<T>& rows, T* destination) {
    if (!columns_.empty()) {
      columnRow(rows, fullRank_, destination);
      return;
    }
    if (rows.count == 0) {
      std::fill(destination, destination + rowLength_, T(0));
      return;
    }
    const std::size_t rank = rankFor(rows.count);
    if (rows.interiorEnd > rows.interiorBegin)
      interior(rows, rank, destination, rows.interiorBegin, rows.interiorEnd);
    forEachBorderPixel(rows, rowLength_,
                       [&](std::size_t x) { destination[x] = borderPixel(rows, x); });
  }

  T borderPixel(const NeighborRows<T>& rows, std::size_t x) {
    std::size_t count = 0;
    rows.forEachBorderTerm(x, [&](std::size_t, T value) { window_[count++] = value; });
    if (count == 0) return T(0);
    return selectRank(window_.data(), count, rankFor(count));
  }

  void interior(const NeighborRows<T>& rows, std::size_t rank, T* out, std::size_t begin,
                std::size_t end) {
    const std::size_t count = rows.count;
    if constexpr (kSlidingType<T>) {
      if (count > kNetworkLimitNarrow && !histogram_.empty()) {
        using H = HistogramElement<T>;
        const std::size_t numRuns = shiftRuns(rows);
        histogram_.front().rankAlongRow(runs_.data(), numRuns, rank, reinterpret_cast<H*>(out),
                                        begin, end);
        return;
      }
    }
    if (count <= (kHistogramType<T> ? kNetworkLimitNarrow : kNetworkLimitWide)) {
      const std::vector<Comparator>& network = networkFor(count, rank);
      selectInRows<T>(rows.rows, rows.shifts, count, network.data(), network.size(), rank, out,
                      begin, end);
      return;
    }
    for (std::size_t x = begin; x < end; ++x) {
      for (std::size_t i = 0; i < count; ++i)
        window_[i] = rows.rows[i][static_cast<std::ptrdiff_t>(x) + rows.shifts[i]];
      out[x] = selectRank(window_.data(), count, rank);
    }
  }

  // The network for a window of count values, built once per count (skip
  // mode's rows may list fewer neighbors than the footprint holds).
  const std::vector<Comparator>& networkFor(std::size_t count, std::size_t rank) {
    if (networks_.empty()) networks_.resize(fullCount_ + 1);
    std::vector<Comparator>& network = networks_[count];
    if (network.empty() && count > 1) network = selectionNetwork(count, rank);
    return network;
  }

  // The listed neighbors as runs of consecutive shifts within a footprint
  // row; returns how many.
  std::size_t shiftRuns(const NeighborRows<T>& rows) {
    const std::size_t count = rows.count;
    for (std::size_t i = 0; i < count; ++i) order_[i] = i;
    auto rowOf = [&](std::size_t i) { return layout_.neighborRow[rows.neighbors[i]]; };
    std::sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(count),
              [&](std::size_t a, std::size_t b) {
                return rowOf(a) != rowOf(b) ? rowOf(a) < rowOf(b) : rows.shifts[a] < rows.shifts[b];
              });
    std::size_t numRuns = 0;
    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t i = order_[n];
      const bool extends = n > 0 && rowOf(order_[n - 1]) == rowOf(i) &&
                           rows.shifts[i] == runs_[numRuns - 1].last + 1;
      if (extends) {
        runs_[numRuns - 1].last = rows.shifts[i];
      } else {
        runs_[numRuns++] = {reinterpret_cast<const HistogramElement<T>*>(rows.rows[i]),
                            rows.shifts[i], rows.shifts[i]};
      }
    }
    return numRuns;
  }

  const FootprintLayout layout_;  // a copy, as the engine's tables
  const RankRule& rule_;
  std::size_t fullCount_;
  std::size_t fullRank_;
  bool skipMode_;
  T cval_;
  std::size_t rowLength_;
  RowBuffer<T> window_;
  std::vector<std::size_t> order_;
  std::vector<std::vector<Comparator>> networks_;
  // Empty unless the window is wide and the elements narrow.
  std::vector<SlidingHistogram<HistogramElement<T>>> histogram_;
  std::vector<ShiftRun<HistogramElement<T>>> runs_;
  // Empty unless the elements are 8-bit and the footprint's rows one run.
  std::vector<ColumnHistograms> columns_;
  std::ptrdiff_t firstShift_ = 0;
  std::size_t numColumns_ = 0;
  RowBuffer<std::uint8_t> keys_;
};

// Wide elements under windows wider than every network, where the mode
// extends rows, are ranked among the image's levels (cval's included), and
// the levels' ranks slide through a histogram: in images small enough that
// the sort of their values, which no stop interrupts, takes well under a
// second, and their two 32-bit images of ranks stay small beside the input.
constexpr std::size_t kMaxLevelPixels = std::size_t{1} << 22;

bool ranksThroughLevels(const ConstImageView& input, const Footprint& footprint,
                        const FilterOptions& options) {
  const std::size_t size = elementSize(input.type());
  return size > 2 && footprint.numNeighbors() > kNetworkLimitWide &&
         options.mode != BoundaryMode::skip && input.numPixels() <= kMaxLevelPixels;
}

void rankThroughLevels(const ConstImageView& input, const ImageView& output,
                       const Footprint& footprint, const RankSetup& setup,
                       const FilterOptions& options) {
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    if constexpr (!kHistogramType<T>) {
      const RankLevels<T, OrderedBefore> levels(input, castFromDouble<T>(options.cval));
      StopCheck stop(options.cancellation);
      const Image ranks = levels.ranks(input, stop);
      Image ranked(ElementType::uint32, input.sizes());
      FilterOptions rankOptions = options;
      rankOptions.cval = levels.rankOf(castFromDouble<T>(options.cval));
      RankSetup rankSetup = setup;
      rankSetup.numLevels = levels.size();
      runRowFilter<RankRows>(ranks.view(), ranked.view(), footprint, rankOptions, rankSetup);
      levels.writeValues(ranked.view(), output);
    }
  });
}

void rankInto(const char* operation, const ConstImageView& input, const ImageView& output,
              const Footprint& footprint, const RankRule& rule, const FilterOptions& options) {
  checkLocalOperation(operation, input, output, footprint);
  checkSameType(operation, input, output);
  if (footprint.numNeighbors() == 0)
    throw std::invalid_argument(std::string(operation) + ": the footprint has no neighbors");
  const std::size_t rank = rule.resolve(operation, footprint.numNeighbors());
  if (input.numPixels() == 0) return;
  if (needsUnconvertedCval(input, footprint, options, rank))
    return extremeAlongLines(input, output, footprint, rank == 0, options);
  const RankSetup setup{rule, rank};
  if (ranksThroughLevels(input, footprint, options))
    rankThroughLevels(input, output, footprint, setup, options);
  else
    runRowFilter<RankRows>(input, output, footprint, options, setup);
}

Image newImageLike(const ConstImageView& input) { return Image(input.type(), input.sizes()); }

}  // namespace

void rankFilter(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                std::int64_t rank, const FilterOptions& options) {
  RankRule rule;
  rule.kind = RankRule::Kind::rank;
  rule.rank = rank;
  rankInto("rankFilter", input, output, footprint, rule, options);
}

Image rankFilter(const ConstImageView& input, const Footprint& footprint, std::int64_t rank,
                 const FilterOptions& options) {
  Image result = newImageLike(input);
  rankFilter(input, result.view(), footprint, rank, options);
  return result;
}

void medianFilter(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                  const FilterOptions& options) {
  rankInto("medianFilter", input, output, footprint, RankRule{}, options);
}

Image medianFilter(const ConstImageView& input, const Footprint& footprint,
                   const FilterOptions& options) {
  Image result = newImageLike(input);
  medianFilter(input, result.view(), footprint, options);
  return result;
}

void percentileFilter(const ConstImageView& input, const ImageView& output,
                      const Footprint& footprint, double percentile, const FilterOptions& options) {
  RankRule rule;
  rule.kind = RankRule::Kind::percentile;
  rule.percentile = percentile;
  rankInto("percentileFilter", input, output, footprint, rule, options);
}

Image percentileFilter(const ConstImageView& input, const Footprint& footprint, double percentile,
                       const FilterOptions& options) {
  Image result = newImageLike(input);
  percentileFilter(input, result.view(), footprint, percentile, options);
  return result;
}

}  // namespace zvneighborhood::ops
