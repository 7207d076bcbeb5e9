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
constexpr std::size_t kMaxNetworkInputs = 256;

// The comparators of a network, in order; room for the sorting network of
// kMaxNetworkInputs.
struct NetworkTable {
  Comparator comparators[3839] = {};
  std::size_t size = 0;
};

// The compare-exchanges, in order, that leave the rank-th smallest of count
// elements at position rank: Batcher's odd-even merge sort over the next
// power of two (the missing inputs stand for +infinity, so that their
// comparators do nothing and go), less every comparator that position rank
// does not depend on. count is 1 to kMaxNetworkInputs, rank below count.
// constexpr, so that the common windows get networks wired at compile time.
constexpr NetworkTable selectionNetworkTable(std::size_t count, std::size_t rank) {
  std::size_t padded = 1;
  while (padded < count) padded *= 2;
  NetworkTable sorting;
  for (std::size_t p = 1; p < padded; p *= 2) {
    for (std::size_t k = p; k >= 1; k /= 2) {
      for (std::size_t j = k % p; j + k < padded; j += 2 * k) {
        for (std::size_t i = 0; i < k && i + j + k < padded; ++i) {
          const std::size_t low = i + j;
          const std::size_t high = i + j + k;
          if (low / (2 * p) == high / (2 * p) && high < count)
            sorting.comparators[sorting.size++] = {static_cast<std::uint8_t>(low),
                                                   static_cast<std::uint8_t>(high)};
        }
      }
    }
  }
  // Walking backwards from the output, a comparator matters when it writes
  // an element that something kept later reads.
  bool needed[kMaxNetworkInputs] = {};
  needed[rank] = true;
  NetworkTable reversed;
  for (std::size_t c = sorting.size; c-- > 0;) {
    const Comparator comparator = sorting.comparators[c];
    if (!needed[comparator.low] && !needed[comparator.high]) continue;
    needed[comparator.low] = needed[comparator.high] = true;
    reversed.comparators[reversed.size++] = comparator;
  }
  NetworkTable kept;
  for (std::size_t c = reversed.size; c-- > 0;)
    kept.comparators[kept.size++] = reversed.comparators[c];
  return kept;
}

inline std::vector<Comparator> selectionNetwork(std::size_t count, std::size_t rank) {
  const NetworkTable table = selectionNetworkTable(count, rank);
  return std::vector<Comparator>(table.comparators, table.comparators + table.size);
}

}  // namespace zvneighborhood::ops

#endif
