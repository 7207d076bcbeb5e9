/*
 * Turns a request for a rank, the median or a percentile into an index into a window's sorted
 * values. Resolving checks the request against the full footprint and throws when it does not fit.
 * The lookup for partial windows clamps instead, and shares the median and percentile arithmetic
 * with the checked path.
 */
#include "src/ops/local/rank/RankRule.h"

#include <stdexcept>
#include <string>

#include "zvneighborhood/ops/RankFilters.h"

namespace zvneighborhood::ops {
namespace {

// The percentile in [0, 100], negative ones counted from 100.
double normalisedPercentile(double percentile) {
  return percentile < 0.0 ? percentile + 100.0 : percentile;
}

// The rank of a percentile in [0, 100] among count values.
std::int64_t rankAtPercentile(double percentile, std::size_t count) {
  // The formula below would give count itself here, one past the last rank.
  if (percentile == 100.0) return static_cast<std::int64_t>(count) - 1;
  // The cast truncates: percentile 50 of 9 values gives 4.5, hence rank 4.
  return static_cast<std::int64_t>(static_cast<double>(count) * percentile / 100.0);
}

}  // namespace

std::size_t filterRank(std::int64_t rank, std::size_t count) {
  const auto n = static_cast<std::int64_t>(count);
  // Negative ranks count from the largest value: -1 among 9 is rank 8.
  const std::int64_t chosen = rank < 0 ? rank + n : rank;
  if (chosen < 0 || chosen >= n)
    throw std::invalid_argument("rank " + std::to_string(rank) + " is outside a footprint of " +
                                std::to_string(count) + " neighbors");
  return static_cast<std::size_t>(chosen);
}

std::size_t medianRank(std::size_t count) { return count / 2; }

std::size_t percentileRank(double percentile, std::size_t count) {
  const double p = normalisedPercentile(percentile);
  // Negated so that a NaN, which fails both comparisons, throws too.
  if (!(p >= 0.0 && p <= 100.0))
    throw std::invalid_argument("percentile " + std::to_string(percentile) +
                                " is outside [-100, 100]");
  return filterRank(rankAtPercentile(p, count), count);
}

std::size_t RankRule::resolve(const char* operation, std::size_t count) const {
  try {
    switch (kind) {
      case Kind::median:
        return filterRank(static_cast<std::int64_t>(medianRank(count)), count);
      case Kind::percentile:
        return percentileRank(percentile, count);
      case Kind::rank:
        break;
    }
    return filterRank(rank, count);
  } catch (const std::invalid_argument& error) {
    throw std::invalid_argument(std::string(operation) + ": " + error.what());
  }
}

std::size_t RankRule::rankFor(std::size_t count) const {
  const auto n = static_cast<std::int64_t>(count);
  std::int64_t chosen = 0;
  switch (kind) {
    case Kind::median:
      chosen = static_cast<std::int64_t>(medianRank(count));
      break;
    case Kind::percentile:
      chosen = rankAtPercentile(normalisedPercentile(percentile), count);
      break;
    case Kind::rank:
      chosen = rank < 0 ? rank + n : rank;
      break;
  }
  // A rank that fits the full footprint can miss a smaller window: among 4 values, -9 becomes -5
  // and is raised to 0, while 8 is lowered to 3.
  if (chosen < 0) chosen = 0;
  if (chosen >= n) chosen = n - 1;
  return static_cast<std::size_t>(chosen);
}

}  // namespace zvneighborhood::ops
