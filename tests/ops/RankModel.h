/*
 * Computes what a rank filter should output for a case and runs the library's filter on that same
 * case, so that a test can compare the two. rankModel gathers a window for each pixel through the
 * model namespace's terms and source indices and picks one element by rank, with fillsBox choosing
 * how cval competes and orderedBefore placing NaN. runRankFilter hands the same RankCase to the
 * entry point that its rule's kind selects.
 */
#ifndef ZVNEIGHBORHOOD_TESTS_OPS_RANKMODEL_H
#define ZVNEIGHBORHOOD_TESTS_OPS_RANKMODEL_H

// The rank filters as their definition reads: every window gathered and
// sorted. The rank rule is the library's own (src/ops/local/rank/RankRule.cpp).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "BruteForceModel.h"
#include "src/ops/local/rank/RankRule.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace zvneighborhood::ops {

template <class T>
bool orderedBefore(T a, T b) {
  // NaN sorts after every number and ties with other NaNs, which gives std::sort the strict weak
  // ordering it needs; a plain < would not. NaN, 2, 1 becomes 1, 2, NaN.
  if constexpr (std::is_floating_point_v<T>)
    return a < b || (std::isnan(b) && !std::isnan(a));
  else
    return a < b;
}

struct RankCase {
  std::vector<std::size_t> sizes;
  Footprint footprint;
  RankRule rule;
  FilterOptions options;
  std::string description;
};

// Whether the footprint's offsets are the cells of the smallest box holding
// them and the centre, each once.
inline bool fillsBox(const Footprint& footprint) {
  std::size_t cells = 1;
  for (std::size_t k = 0; k < footprint.numDims(); ++k) {
    std::int64_t low = 0, high = 0;
    for (const Neighborhood::Offsets& offsets : footprint.offsets()) {
      low = std::min(low, offsets[k]);
      high = std::max(high, offsets[k]);
    }
    cells *= static_cast<std::size_t>(high - low + 1);
  }
  // The cell count alone misses repeats: offsets 0, 0, 2 span a box of 3 cells with 3 neighbors,
  // but only 2 of them are distinct.
  const std::set<Neighborhood::Offsets> distinct(footprint.offsets().begin(),
                                                 footprint.offsets().end());
  return cells == footprint.numNeighbors() && distinct.size() == cells;
}

template <class T>
std::vector<T> rankModel(const std::vector<T>& input, const RankCase& c) {
  const std::vector<model::Term> terms = model::termsOf(c.footprint, false);
  const T constant = castFromDouble<T>(c.options.cval);
  const std::size_t n = c.footprint.numNeighbors();
  const std::size_t fullRank = c.rule.resolve("model", n);
  // scipy's separable minimum and maximum: cval competes as a double.
  const bool rawCval = c.options.mode == BoundaryMode::constant &&
                       (fullRank == 0 || fullRank == n - 1) && fillsBox(c.footprint) &&
                       static_cast<double>(constant) != c.options.cval;
  std::vector<T> output(input.size());
  model::forEveryPixel(
      c.sizes, [&](std::size_t pixel, const std::vector<std::int64_t>& subscripts) {
        std::vector<T> window;
        bool outside = false;
        for (const model::Term& term : terms) {
          const std::int64_t index = model::sourceIndex(c.sizes, subscripts, term, c.options.mode);
          if (index >= 0)
            window.push_back(input[static_cast<std::size_t>(index)]);
          else if (c.options.mode == BoundaryMode::constant && !rawCval)
            window.push_back(constant);
          outside = outside || index < 0;
        }
        // cval competes before conversion: for uint8 pixels, cval -1 and rank 0, -1 beats a 5
        // although the stored constant, 255, would not. The window holds at least the pixel
        // itself, because a filled box includes the centre.
        if (rawCval) {
          const T inside = fullRank == 0 ? *std::min_element(window.begin(), window.end())
                                         : *std::max_element(window.begin(), window.end());
          const bool cvalWins = fullRank == 0 ? c.options.cval < static_cast<double>(inside)
                                              : c.options.cval > static_cast<double>(inside);
          output[pixel] = outside && cvalWins ? constant : inside;
          return;
        }
        if (window.empty()) return;
        std::sort(window.begin(), window.end(), orderedBefore<T>);
        // Skip mode leaves outside neighbors out of the window, so the rank is worked out anew for
        // the count that remains.
        const std::size_t rank = c.options.mode == BoundaryMode::skip
                                     ? c.rule.rankFor(window.size())
                                     : c.rule.resolve("model", window.size());
        output[pixel] = window[rank];
      });
  return output;
}

// Uses the options argument and ignores c.options, so a caller can vary the thread count; mode and
// cval must still match the case for rankModel's result to apply.
inline void runRankFilter(const RankCase& c, const ConstImageView& input, const ImageView& output,
                          const FilterOptions& options) {
  switch (c.rule.kind) {
    case RankRule::Kind::rank:
      return rankFilter(input, output, c.footprint, c.rule.rank, options);
    case RankRule::Kind::median:
      return medianFilter(input, output, c.footprint, options);
    case RankRule::Kind::percentile:
      return percentileFilter(input, output, c.footprint, c.rule.percentile, options);
  }
}

}  // namespace zvneighborhood::ops

#endif
