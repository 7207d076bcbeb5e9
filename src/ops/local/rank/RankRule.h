#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_RANKRULE_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_RANKRULE_H

#include <cstddef>
#include <cstdint>

namespace zvneighborhood::ops {

// Which of a window's sorted values a rank filter keeps, as the caller
// asked for it: a rank, the median or a percentile.
struct RankRule {
  enum class Kind { rank, median, percentile };
  Kind kind = Kind::median;
  std::int64_t rank = 0;
  double percentile = 0.0;

  // The rank in a window of the footprint's count values, as scipy derives
  // it; throws std::invalid_argument, naming operation, when it falls
  // outside [0, count) or the percentile outside [-100, 100].
  std::size_t resolve(const char* operation, std::size_t count) const;
  // The rank in a window of count >= 1 values, for skip mode's partial
  // windows, once resolve has accepted the full footprint.
  std::size_t rankFor(std::size_t count) const;
};

}  // namespace zvneighborhood::ops

#endif
