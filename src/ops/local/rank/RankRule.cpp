#include "src/ops/local/rank/RankRule.h"

#include <stdexcept>
#include <string>

namespace zvneighborhood::ops {
namespace {

// The percentile in [0, 100], negative ones counted from 100.
double normalisedPercentile(double percentile) {
  return percentile < 0.0 ? percentile + 100.0 : percentile;
}

std::int64_t percentileRank(double percentile, std::size_t count) {
  if (percentile == 100.0) return static_cast<std::int64_t>(count) - 1;
  return static_cast<std::int64_t>(static_cast<double>(count) * percentile / 100.0);
}

}  // namespace

std::size_t RankRule::resolve(const char* operation, std::size_t count) const {
  const auto n = static_cast<std::int64_t>(count);
  std::int64_t chosen = 0;
  switch (kind) {
    case Kind::median:
      chosen = n / 2;
      break;
    case Kind::percentile: {
      const double p = normalisedPercentile(percentile);
      if (!(p >= 0.0 && p <= 100.0))
        throw std::invalid_argument(std::string(operation) + ": percentile " +
                                    std::to_string(percentile) + " is outside [-100, 100]");
      chosen = percentileRank(p, count);
      break;
    }
    case Kind::rank:
      chosen = rank < 0 ? rank + n : rank;
      break;
  }
  if (chosen < 0 || chosen >= n)
    throw std::invalid_argument(std::string(operation) + ": rank " + std::to_string(rank) +
                                " is outside a footprint of " + std::to_string(count) +
                                " neighbors");
  return static_cast<std::size_t>(chosen);
}

std::size_t RankRule::rankFor(std::size_t count) const {
  const auto n = static_cast<std::int64_t>(count);
  std::int64_t chosen = 0;
  switch (kind) {
    case Kind::median:
      chosen = n / 2;
      break;
    case Kind::percentile:
      chosen = percentileRank(normalisedPercentile(percentile), count);
      break;
    case Kind::rank:
      chosen = rank < 0 ? rank + n : rank;
      break;
  }
  if (chosen < 0) chosen = 0;
  if (chosen >= n) chosen = n - 1;
  return static_cast<std::size_t>(chosen);
}

}  // namespace zvneighborhood::ops
