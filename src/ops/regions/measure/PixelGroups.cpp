// The measurements that need each region's pixels together: grouped
// positions (labeled_comprehension, value_indices, coords), medians; and
// per-region histograms and the distinct values of an image.

#include <algorithm>
#include <cmath>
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

// Counts the regions' pixels, calls prepare(total), then place(at,
// position, value) for every pixel of a region, at its place in the
// grouping (regions in order, each in position order). Returns each
// region's first place, and the total last.
template <class L, class T, class Prepare, class Place>
std::vector<std::int64_t> groupInOrder(const Regions& regions, const ConstImageView* values,
                                       const Cancellation& cancellation, Prepare&& prepare,
                                       Place&& place) {
  const RegionGeometry geometry(regions, values);
  // A first pass for the counts alone, without values; the places cannot be known until every
  // region's size is.
  const RegionStatistics counted = measureRegions(regions, nullptr, RegionMeasures{}, 1, cancellation);
  std::vector<std::int64_t> offsets(counted.numRegions + 1, 0);
  // Running sums: counts 3, 0, 2 give offsets 0, 3, 3, 5, an empty region having equal neighbours.
  for (std::size_t r = 0; r < counted.numRegions; ++r) offsets[r + 1] = offsets[r] + counted.counts[r];
  // The caller sizes its storage here, before the first place call writes into it.
  prepare(static_cast<std::size_t>(offsets.back()));
  StopCheck stop(cancellation);
  // One cursor per region, in a copy because offsets itself is returned unchanged.
  std::vector<std::int64_t> next(offsets.begin(), offsets.end() - 1);
  const RegionLookup<L> lookup(regions);
  // One walk over all the rows, not slabs: the cursors are shared by all rows, and position order
  // within a region rests on the rows coming in order.
  walkRows<L, T>(geometry, regions.labels().data(), values ? values->data() : nullptr, 0, geometry.numRows,
                 stop, [&](const RegionRow<L, T>& row) {
    forEachRun(row, geometry.rowLength, regions.kind(), lookup,
               [&](std::int64_t region, std::size_t begin, std::size_t end) {
      // A reference, so that the region's next run goes on where this one ended.
      std::int64_t& at = next[static_cast<std::size_t>(region)];
      for (std::size_t x = begin; x < end; ++x, ++at)
        place(at, row.firstPosition + static_cast<std::int64_t>(x),
              values ? row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride] : T());
    });
  });
  return offsets;
}

}  // namespace

// Region r's positions are those from offsets[r] up to but not including offsets[r + 1].
PixelGroups groupPixels(const Regions& regions, const Cancellation& cancellation) {
  PixelGroups groups;
  dispatchLabelType(regions, [&](auto labelElement) {
    groups.offsets = groupInOrder<decltype(labelElement), bool>(
        regions, nullptr, cancellation, [&](std::size_t total) { groups.positions.resize(total); },
        [&](std::int64_t at, std::int64_t position, bool) {
          groups.positions[static_cast<std::size_t>(at)] = position;
        });
  });
  return groups;
}

// Gathers the values as doubles, region after region, then partly sorts each region's stretch in
// place, so the order within a stretch is lost.
std::vector<double> regionMedians(const Regions& regions, const ConstImageView& values,
                                  const Cancellation& cancellation) {
  std::vector<double> grouped;
  const std::vector<std::int64_t> offsets =
      dispatchRegionTypes(regions, &values, [&](auto labelElement, auto valueElement) {
        return groupInOrder<decltype(labelElement), decltype(valueElement)>(
            regions, &values, cancellation, [&](std::size_t total) { grouped.resize(total); },
            [&](std::int64_t at, std::int64_t, auto value) {
              grouped[static_cast<std::size_t>(at)] = static_cast<double>(value);
            });
      });
  StopCheck stop(cancellation);
  // A region without pixels keeps this NaN.
  std::vector<double> medians(regions.numRegions(), std::numeric_limits<double>::quiet_NaN());
  // With NaN present a plain less-than is no valid ordering for nth_element. Here NaN goes last:
  // 1, NaN, 2 has the median 2.
  const auto before = [](double a, double b) { return sortsBefore(a, b); };
  for (std::size_t r = 0; r < medians.size(); ++r) {
    const auto first = grouped.begin() + offsets[r], last = grouped.begin() + offsets[r + 1];
    const std::ptrdiff_t count = last - first;
    if (count == 0) continue;
    // The middle of an odd count, the upper of the two middles of an even one: index 2 for both 5
    // and 4 values.
    const auto upper = first + count / 2;
    std::nth_element(first, upper, last, before);
    if (count % 2) {
      medians[r] = *upper;
    } else {
      // nth_element leaves nothing before upper that sorts after it, so the lower middle is the
      // greatest of that part: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
      const double lower = *std::max_element(first, upper, before);
      medians[r] = (lower + *upper) / 2.0;
    }
    stop.checkpoint(static_cast<std::size_t>(count));
  }
  return medians;
}

// The result holds numBins counts for region 0, then for region 1 and so on: bin b of region r is
// at r * numBins + b.
std::vector<std::int64_t> regionHistograms(const Regions& regions, const ConstImageView& values,
                                           const std::vector<double>& edges, unsigned threads,
                                           const Cancellation& cancellation) {
  // NaN is looked for apart, since its comparisons are false and is_sorted can let it through.
  // Infinite edges are accepted.
  if (edges.size() < 2 || !std::is_sorted(edges.begin(), edges.end()) ||
      std::any_of(edges.begin(), edges.end(), [](double e) { return std::isnan(e); }))
    throw std::invalid_argument("regionHistograms: the edges must be at least two, ascending");
  const RegionGeometry geometry(regions, &values);
  const std::size_t numBins = edges.size() - 1;
  StopCheck stop(cancellation);
  return dispatchRegionTypes(regions, &values, [&](auto labelElement, auto valueElement) {
    using L = decltype(labelElement);
    using T = decltype(valueElement);
    const RegionLookup<L> lookup(regions);
    // Each part has a full table of its own, so no count is shared while rows are walked, and the
    // tables are added at the end.
    return reduceOverSlabs<std::vector<std::int64_t>>(
        geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength), threads, stop,
        [&] { return std::vector<std::int64_t>(regions.numRegions() * numBins, 0); },
        [&](std::vector<std::int64_t>& counts, std::size_t firstRow, std::size_t endRow) {
          walkRows<L, T>(geometry, regions.labels().data(), values.data(), firstRow, endRow, stop,
                         [&](const RegionRow<L, T>& row) {
            forEachRun(row, geometry.rowLength, regions.kind(), lookup,
                       [&](std::int64_t region, std::size_t begin, std::size_t end) {
              std::int64_t* bins = &counts[static_cast<std::size_t>(region) * numBins];
              for (std::size_t x = begin; x < end; ++x) {
                const double value =
                    static_cast<double>(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride]);
                // Written as a negation so that NaN is skipped too. What passes is at least the
                // first edge, which keeps the bin below from being -1.
                if (!(value >= edges.front() && value <= edges.back())) continue;
                const auto bin = std::upper_bound(edges.begin(), edges.end(), value) - edges.begin() - 1;
                // Bins are closed on the left and the last on both sides: with edges 0, 1, 2 the
                // value 1 falls in bin 1, and 2 comes out as bin 2 and is brought back to 1.
                ++bins[std::min<std::size_t>(static_cast<std::size_t>(bin), numBins - 1)];
              }
            });
          });
        },
        [](std::vector<std::int64_t>& total, const std::vector<std::int64_t>& part) {
          for (std::size_t k = 0; k < total.size(); ++k) total[k] += part[k];
        });
  });
}

// Returns the values in ascending order, from a full copy of the image's pixels held in memory.
Image distinctValues(const ConstImageView& image, const Cancellation& cancellation) {
  const Regions whole = Regions::wholeImage(image.sizes());
  // The return type is spelled out because the branch that throws returns nothing to deduce it
  // from.
  return dispatchElementType(image.type(), [&](auto element) -> Image {
    using T = decltype(element);
    if constexpr (!std::is_integral_v<T> || std::is_same_v<T, bool>) {
      throw std::invalid_argument("distinctValues: the image must be of an integer type");
    } else {
      std::vector<T> all;
      groupInOrder<bool, T>(
          whole, &image, cancellation, [&](std::size_t total) { all.resize(total); },
          [&](std::int64_t at, std::int64_t, T value) { all[static_cast<std::size_t>(at)] = value; });
      // unique drops only equal neighbours, so the sort must come first: 3, 1, 3 becomes 1, 3, 3
      // and then 1, 3.
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      Image distinct(image.type(), {all.size()});
      std::copy(all.begin(), all.end(), distinct.data<T>());
      return distinct;
    }
  });
}

}  // namespace zvneighborhood::ops
