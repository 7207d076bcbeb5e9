#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_SELECTIONNETWORK_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_SELECTIONNETWORK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvneighborhood::ops {

// A compare-exchange: afterwards element low holds the smaller value, high
// the larger.
struct Comparator {
  std::uint8_t low;
  std::uint8_t high;
};

// Selection networks take at most this many inputs.
constexpr std::size_t kMaxNetworkInputs = 64;

// The compare-exchanges, in order, that leave the rank-th smallest of count
// elements at position rank: Batcher's odd-even merge sort over the next
// power of two (the missing inputs stand for +infinity, so that their
// comparators do nothing and go), less every comparator that position rank
// does not depend on. count is 1 to kMaxNetworkInputs, rank below count.
std::vector<Comparator> selectionNetwork(std::size_t count, std::size_t rank);

}  // namespace zvneighborhood::ops

#endif
