// The second passes of the measurements, about per-region centres found by
// the first: centred squares (variances) and moments.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "src/ops/regions/measure/RegionDispatch.h"
#include "src/ops/regions/measure/RegionRows.h"
#include "src/ops/regions/measure/SlabReduction.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

// Merges one partial result into another, entry by entry. The loop runs to total's length, so part
// must be at least as long; both callers build every accumulator with one fixed length.
void addInto(std::vector<double>& total, const std::vector<double>& part) {
  for (std::size_t k = 0; k < total.size(); ++k) total[k] += part[k];
}

}  // namespace

// Returns, per region, the undivided sum of (value - centre) squared: values 1, 2 and 6 about
// centre 3 give 4 + 1 + 9 = 14.
std::vector<double> centredSquareSums(const Regions& regions, const ConstImageView& values,
                                      const std::vector<double>& centres, unsigned threads,
                                      const Cancellation& cancellation) {
  const RegionGeometry geometry(regions, &values);
  // The run callback indexes centres by region number without a bounds check, so the length has to
  // match before any row is walked.
  if (centres.size() != regions.numRegions())
    throw std::invalid_argument("centredSquareSums: one centre per region is needed");
  StopCheck stop(cancellation);
  return dispatchRegionTypes(regions, &values, [&](auto labelElement, auto valueElement) {
    using L = decltype(labelElement);
    using T = decltype(valueElement);
    const RegionLookup<L> lookup(regions);
    return reduceOverSlabs<std::vector<double>>(
        geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength), threads, stop,
        [&] { return std::vector<double>(centres.size(), 0.0); },
        [&](std::vector<double>& sums, std::size_t firstRow, std::size_t endRow) {
          walkRows<L, T>(geometry, regions.labels().data(), values.data(), firstRow, endRow, stop,
                         [&](const RegionRow<L, T>& row) {
            forEachRun(row, geometry.rowLength, regions.kind(), lookup,
                       [&](std::int64_t region, std::size_t begin, std::size_t end) {
              const double centre = centres[static_cast<std::size_t>(region)];
              double sum = 0.0;
              for (std::size_t x = begin; x < end; ++x) {
                const double centred =
                    static_cast<double>(row.values[static_cast<std::ptrdiff_t>(x) * row.valueStride]) - centre;
                sum += centred * centred;
              }
              // Adds rather than assigns, because a region may have several runs, in this row and
              // in others.
              sums[static_cast<std::size_t>(region)] += sum;
            });
          });
        },
        addInto);
  });
}

// Returns terms sums per region, every pixel weighing 1. Each dimension's exponent goes from 0 to
// order independently, dimension 0's fastest: with order 2 in two dimensions, powers is 3, terms
// is 9, and exponents (1, 2) lie at 1 + 3 * 2 = 7 within the region's block.
std::vector<double> regionMoments(const Regions& regions, const std::vector<double>& origins,
                                  unsigned order, unsigned threads, const Cancellation& cancellation) {
  const RegionGeometry geometry(regions, nullptr);
  const std::size_t numDims = geometry.sizes.size(), numRegions = regions.numRegions();
  if (origins.size() != numRegions * numDims)
    throw std::invalid_argument("regionMoments: one origin per region and dimension is needed");
  // Rejecting large orders here also keeps order + 1 below from wrapping to 0.
  if (order > 16) throw std::invalid_argument("regionMoments: the order is at most 16");
  const std::size_t powers = order + 1;
  // Stays 1 for one-dimensional input, where only the row powers count.
  std::size_t upperTerms = 1;
  for (std::size_t d = 1; d < numDims; ++d) upperTerms *= powers;
  const std::size_t terms = upperTerms * powers;
  StopCheck stop(cancellation);
  return dispatchLabelType(regions, [&](auto labelElement) {
    using L = decltype(labelElement);
    const RegionLookup<L> lookup(regions);
    return reduceOverSlabs<std::vector<double>>(
        geometry.numRows, static_cast<double>(geometry.numRows * geometry.rowLength * terms), threads,
        stop, [&] { return std::vector<double>(numRegions * terms, 0.0); },
        [&](std::vector<double>& moments, std::size_t firstRow, std::size_t endRow) {
          // Scratch space allocated once per call and reused by every run in its rows.
          std::vector<double> rowPowers(powers), upper(upperTerms), next(upperTerms);
          walkRows<L, bool>(geometry, regions.labels().data(), nullptr, firstRow, endRow, stop,
                            [&](const RegionRow<L, bool>& row) {
            forEachRun(row, geometry.rowLength, regions.kind(), lookup,
                       [&](std::int64_t region, std::size_t begin, std::size_t end) {
              const double* origin = &origins[static_cast<std::size_t>(region) * numDims];
              // These sums build up over one run's pixels, so they restart at each run; upper
              // needs no clearing, as its entries are overwritten before they are read.
              std::fill(rowPowers.begin(), rowPowers.end(), 0.0);
              for (std::size_t x = begin; x < end; ++x) {
                const double delta = static_cast<double>(x) - origin[0];
                double power = 1.0;
                // Power 0 counts the pixels, even where delta is 0. Pixels 2 and 3 about origin 1
                // have deltas 1 and 2, giving 2, 3, 5 for order 2.
                for (std::size_t p = 0; p < powers; ++p, power *= delta) rowPowers[p] += power;
              }
              // The products of the upper dimensions' powers, dimension 1's fastest.
              std::size_t filled = 1;
              upper[0] = 1.0;
              // Upper subscripts are constant along a row, so their powers are computed once per
              // run. With order 1 and deltas 2 then 3, upper grows from {1} to {1, 2} to {1, 2, 3,
              // 6}.
              for (std::size_t d = 1; d < numDims; ++d) {
                const double delta = static_cast<double>(row.upperSubscripts[d - 1]) - origin[d];
                double power = 1.0;
                for (std::size_t p = 0; p < powers; ++p, power *= delta)
                  for (std::size_t k = 0; k < filled; ++k) next[k + filled * p] = upper[k] * power;
                filled *= powers;
                // Each step reads all filled entries of upper several times, so the products go to
                // next and the buffers swap afterwards.
                upper.swap(next);
              }
              double* sums = &moments[static_cast<std::size_t>(region) * terms];
              // The upper factor comes out of the sum over the run, so each pixel costs only
              // powers steps and the full set of terms is touched once per run.
              for (std::size_t k = 0; k < upperTerms; ++k)
                for (std::size_t p = 0; p < powers; ++p) sums[p + powers * k] += rowPowers[p] * upper[k];
            });
          });
        },
        addInto);
  });
}

}  // namespace zvneighborhood::ops
