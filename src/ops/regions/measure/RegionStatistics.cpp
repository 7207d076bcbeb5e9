// The first pass of the measurements: counts, sums, extremes, boxes and
// subscript sums, run by run of equal labels.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/regions/measure/RegionDispatch.h"
#include "src/ops/regions/measure/RegionRows.h"
#include "src/ops/regions/measure/SlabReduction.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

// A box's empty start and end are the neutral values of min and max, so that the first run
// replaces both without a test and merging a region that met no pixel changes nothing.
constexpr std::int64_t kNoStart = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::min();

// The accumulator of one slab, and of the total. The extremes' values sit beside the statistics
// because they have the pixels' type T, and measures stays with them so that growPass knows which
// vectors to extend.
template <class T>
struct FirstPass {
  RegionStatistics statistics;
  // Read only where the region's minPositions is 0 or more; until then they hold T(), which is no
  // pixel's value.
  std::vector<T> mins, maxs;
  RegionMeasures measures;
};

// The accumulators of numRegions regions (no fewer than they hold), each
// new one empty.
template <class T>
void growPass(FirstPass<T>& pass, std::size_t numRegions) {
  RegionStatistics& s = pass.statistics;
  const RegionMeasures& measures = pass.measures;
  // Region r's entry for dimension d is at r * numDims + d (region 2 of a 3-dimensional image has
  // 6 to 8), so that growing at the end leaves the earlier regions' entries in place.
  const std::size_t perDim = numRegions * s.numDims;
  s.numRegions = numRegions;
  s.counts.resize(numRegions, 0);
  // Vectors of measures not asked for stay empty, and mergePass, whose loops run to the part's
  // sizes, then skips them.
  if (measures.sums) {
    s.sums.resize(numRegions, 0.0);
    if constexpr (std::is_integral_v<T>) s.wrappedSums.resize(numRegions, 0);
  }
  if (measures.extremes) {
    // Positions count from 0, so -1 marks a region without a pixel yet.
    s.minPositions.resize(numRegions, -1);
    s.maxPositions.resize(numRegions, -1);
    pass.mins.resize(numRegions, T());
    pass.maxs.resize(numRegions, T());
  }
  if (measures.boxes) {
    s.boxStarts.resize(perDim, kNoStart);
    s.boxEnds.resize(perDim, kNoEnd);
  }
  if (measures.subscriptSums) s.subscriptSums.resize(perDim, 0.0);
  if (measures.weightedSubscriptSums) s.weightedSubscriptSums.resize(perDim, 0.0);
}

template <class T>
FirstPass<T> emptyPass(std::size_t numRegions, std::size_t numDims, const RegionMeasures& measures) {
  FirstPass<T> pass;
  pass.statistics.numDims = numDims;
  pass.measures = measures;
  growPass(pass, numRegions);
  return pass;
}

// A run's values summed in double, in four chains (so that additions
// overlap) joined pairwise: a fixed order, whatever the threads.
template <class L, class T>
double sumRun(const RegionRow<L, T>& row, std::size_t begin, std::size_t end) {
  const auto at = [&](std::size_t x) {
    return static_cast<double>(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride]);
  };
  // A run of six values a to f gives the chains a + e + f, b, c and d: what is left after the last
  // whole four goes to the first chain.
  double chains[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t x = begin;
  for (; x + 4 <= end; x += 4)
    for (std::size_t k = 0; k < 4; ++k) chains[k] += at(x + k);
  for (; x < end; ++x) chains[0] += at(x);
  return (chains[0] + chains[1]) + (chains[2] + chains[3]);
}

// The sum modulo 2^64, exact where doubles would round. A negative value converts to its two's
// complement, so that 3 and -1 still add up to 2.
template <class L, class T>
std::uint64_t wrappedSumRun(const RegionRow<L, T>& row, std::size_t begin, std::size_t end) {
  std::uint64_t sum = 0;
  for (std::size_t x = begin; x < end; ++x)
    sum += static_cast<std::uint64_t>(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride]);
  return sum;
}

// limit: Regions::eachLabel's, whose regions come as they are met.
template <class L, class T>
void measureRow(FirstPass<T>& pass, const RegionRow<L, T>& row, std::size_t length, Regions::Kind kind,
                const RegionLookup<L>& lookup, std::uint64_t limit) {
  RegionStatistics& s = pass.statistics;
  const std::size_t numDims = s.numDims;
  const RegionMeasures& m = pass.measures;
  const bool sums = m.sums, extremes = m.extremes, boxes = m.boxes, subscripts = m.subscriptSums,
             weighted = m.weightedSubscriptSums;
  forEachRun(row, length, kind, lookup, [&](std::int64_t region, std::size_t begin, std::size_t end) {
    const auto r = static_cast<std::size_t>(region);
    // Regions::eachLabel starts with no accumulators. A run whose region is the limit itself is
    // left out of all measures and only sets the flag; another new region grows the pass to r + 1,
    // those skipped below it staying empty. Growing may move the vectors, so pointers into them
    // are taken only after this.
    if (r >= s.numRegions) {
      if (r == limit) {
        s.labelBeyondLimit = true;
        return;
      }
      growPass(pass, r + 1);
    }
    const auto runLength = static_cast<std::int64_t>(end - begin);
    s.counts[r] += runLength;
    double runSum = 0.0;
    // weighted needs the plain sum too, for dimensions 1 and up at the end of this visit.
    if (sums || weighted) {
      runSum = sumRun(row, begin, end);
      if (sums) {
        s.sums[r] += runSum;
        if constexpr (std::is_integral_v<T>) s.wrappedSums[r] += wrappedSumRun(row, begin, end);
      }
      if (weighted) {
        double weightedSum = 0.0;
        for (std::size_t x = begin; x < end; ++x)
          weightedSum += static_cast<double>(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride]) *
                         static_cast<double>(x);
        s.weightedSubscriptSums[r * numDims] += weightedSum;
      }
    }
    if (extremes) {
      std::size_t x = begin;
      // The region's first pixel sets both extremes, so that T() never competes with a value.
      if (s.minPositions[r] < 0) {
        const T first = row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride];
        pass.mins[r] = pass.maxs[r] = first;
        s.minPositions[r] = s.maxPositions[r] = row.firstPosition + static_cast<std::int64_t>(x);
        ++x;
      }
      T least = pass.mins[r], greatest = pass.maxs[r];
      std::int64_t leastAt = s.minPositions[r], greatestAt = s.maxPositions[r];
      // Rows come in rising position within a slab, and an equal value replaces nothing, so the
      // position kept is that of the first.
      for (; x < end; ++x) {
        const T value = row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride];
        if (sortsBefore(value, least)) {
          least = value;
          leastAt = row.firstPosition + static_cast<std::int64_t>(x);
        }
        if (sortsBefore(greatest, value)) {
          greatest = value;
          greatestAt = row.firstPosition + static_cast<std::int64_t>(x);
        }
      }
      pass.mins[r] = least;
      pass.maxs[r] = greatest;
      s.minPositions[r] = leastAt;
      s.maxPositions[r] = greatestAt;
    }
    if (boxes) {
      std::int64_t* starts = &s.boxStarts[r * numDims];
      std::int64_t* ends = &s.boxEnds[r * numDims];
      // Ends are exclusive: a run over pixels 3 to 6 in a row of upper subscript 2 widens the box
      // to 3 to 7 and 2 to 3.
      starts[0] = std::min(starts[0], static_cast<std::int64_t>(begin));
      ends[0] = std::max(ends[0], static_cast<std::int64_t>(end));
      for (std::size_t d = 1; d < numDims; ++d) {
        starts[d] = std::min(starts[d], row.upperSubscripts[d - 1]);
        ends[d] = std::max(ends[d], row.upperSubscripts[d - 1] + 1);
      }
    }
    if (subscripts) {
      double* sumsOf = &s.subscriptSums[r * numDims];
      // The sum of the subscripts begin to end - 1 without a loop: for begin 3 and end 7, (3 + 7 -
      // 1) * 4 / 2 = 18 = 3 + 4 + 5 + 6. The product is even for every run, so the integer
      // division loses nothing.
      sumsOf[0] += static_cast<double>(static_cast<std::int64_t>(begin + end - 1) * runLength / 2);
      for (std::size_t d = 1; d < numDims; ++d)
        sumsOf[d] += static_cast<double>(row.upperSubscripts[d - 1] * runLength);
    }
    // An upper subscript is the same along the whole row and factors out of the weighted sum; only
    // dimension 0 needed the pixel loop above.
    if (weighted)
      for (std::size_t d = 1; d < numDims; ++d)
        s.weightedSubscriptSums[r * numDims + d] += static_cast<double>(row.upperSubscripts[d - 1]) * runSum;
  });
}

// part may hold fewer regions than total, or more (Regions::eachLabel).
template <class T>
void mergePass(FirstPass<T>& total, const FirstPass<T>& part) {
  RegionStatistics& s = total.statistics;
  const RegionStatistics& p = part.statistics;
  // The total grows first, so that each index of the part exists in it below.
  if (p.numRegions > s.numRegions) growPass(total, p.numRegions);
  s.labelBeyondLimit = s.labelBeyondLimit || p.labelBeyondLimit;
  for (std::size_t r = 0; r < p.numRegions; ++r) s.counts[r] += p.counts[r];
  for (std::size_t r = 0; r < p.sums.size(); ++r) s.sums[r] += p.sums[r];
  for (std::size_t r = 0; r < p.wrappedSums.size(); ++r) s.wrappedSums[r] += p.wrappedSums[r];
  for (std::size_t r = 0; r < p.minPositions.size(); ++r) {
    // A region the part never met still holds T() as its extremes, which must not be compared.
    if (p.minPositions[r] < 0) continue;
    // Later slabs hold later positions: only a strictly better value moves
    // the position, so the first of equal extremes stays.
    if (s.minPositions[r] < 0 || sortsBefore<T>(part.mins[r], total.mins[r])) {
      total.mins[r] = part.mins[r];
      s.minPositions[r] = p.minPositions[r];
    }
    if (s.maxPositions[r] < 0 || sortsBefore<T>(total.maxs[r], part.maxs[r])) {
      total.maxs[r] = part.maxs[r];
      s.maxPositions[r] = p.maxPositions[r];
    }
  }
  for (std::size_t k = 0; k < p.boxStarts.size(); ++k) {
    s.boxStarts[k] = std::min(s.boxStarts[k], p.boxStarts[k]);
    s.boxEnds[k] = std::max(s.boxEnds[k], p.boxEnds[k]);
  }
  for (std::size_t k = 0; k < p.subscriptSums.size(); ++k) s.subscriptSums[k] += p.subscriptSums[k];
  for (std::size_t k = 0; k < p.weightedSubscriptSums.size(); ++k)
    s.weightedSubscriptSums[k] += p.weightedSubscriptSums[k];
}

}  // namespace

// Walks the rows slab by slab, each slab into a pass of its own, and joins the passes into the
// result. Counts, boxes and subscript sums come from the labels alone, so values may be null for
// them.
RegionStatistics measureRegions(const Regions& regions, const ConstImageView* values,
                                const RegionMeasures& measures, unsigned threads,
                                const Cancellation& cancellation) {
  if (!values && (measures.sums || measures.extremes || measures.weightedSubscriptSums))
    throw std::invalid_argument("measureRegions: sums and extremes need values");
  const RegionGeometry geometry(regions, values);
  StopCheck stop(cancellation);
  // The two arguments serve only for their types, which the image element types choose at run
  // time.
  return dispatchRegionTypes(regions, values, [&](auto labelElement, auto valueElement) {
    using L = decltype(labelElement);
    using T = decltype(valueElement);
    // mergePass joins passes by region index, so all slabs take their regions from this one
    // lookup.
    const RegionLookup<L> lookup(regions, Growing::taken);
    const std::size_t numRegions = regions.numRegions(), numDims = geometry.sizes.size();
    // Subscript sums are held in doubles as well and therefore ask for the slabs' order; only
    // counts and boxes do without it. Without values the rows carry a null pointer, which the
    // measures let through by the check above never read.
    FirstPass<T> total = reduceOverSlabs<FirstPass<T>>(
        geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength), threads, stop,
        [&] { return emptyPass<T>(numRegions, numDims, measures); },
        [&](FirstPass<T>& pass, std::size_t firstRow, std::size_t endRow) {
          walkRows<L, T>(geometry, regions.labels().data(), values ? values->data() : nullptr, firstRow,
                         endRow, stop, [&](const RegionRow<L, T>& row) {
                           measureRow(pass, row, geometry.rowLength, regions.kind(), lookup, regions.limit());
                         });
        },
        mergePass<T>,
        measures.sums || measures.extremes || measures.subscriptSums || measures.weightedSubscriptSums
            ? MergeOrder::slabs
            : MergeOrder::any);
    RegionStatistics& s = total.statistics;
    // Regions without a pixel report the empty box 0 to 0 instead of the markers.
    for (std::size_t k = 0; k < s.boxStarts.size(); ++k)
      if (s.boxStarts[k] == kNoStart) s.boxStarts[k] = s.boxEnds[k] = 0;
    // mins and maxs end with the pass: the caller gets the extremes as positions. s is a
    // reference, so without the move the vectors would be copied.
    return std::move(s);
  });
}

}  // namespace zvneighborhood::ops
