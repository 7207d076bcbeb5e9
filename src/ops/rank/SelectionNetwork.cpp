/*
 * Lists every comparator of a full sort, then filters that list backwards from the wanted position
 * and restores its order: for count 3 and rank 0, (0,1), (0,2), (1,2) shrinks to (0,1), (0,2).
 */
#include "src/ops/rank/SelectionNetwork.h"

#include <algorithm>

namespace zvneighborhood::ops {

std::vector<Comparator> selectionNetwork(std::size_t count, std::size_t rank) {
  std::size_t padded = 1;
  while (padded < count) padded *= 2;
  std::vector<Comparator> sorting;
  for (std::size_t p = 1; p < padded; p *= 2) {
    for (std::size_t k = p; k >= 1; k /= 2) {
      for (std::size_t j = k % p; j + k < padded; j += 2 * k) {
        for (std::size_t i = 0; i < k && i + j + k < padded; ++i) {
          const std::size_t low = i + j;
          const std::size_t high = i + j + k;
          // Both ends must lie in one block of 2 * p, the stretch being merged; low < high, so
          // checking high covers both.
          if (low / (2 * p) == high / (2 * p) && high < count)
            sorting.push_back({static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)});
        }
      }
    }
  }
  // Walking backwards from the output, a comparator matters when it writes
  // an element that something kept later reads.
  std::vector<bool> needed(count, false);
  needed[rank] = true;
  std::vector<Comparator> kept;
  for (std::size_t c = sorting.size(); c-- > 0;) {
    const Comparator comparator = sorting[c];
    if (!needed[comparator.low] && !needed[comparator.high]) continue;
    // Either output depends on both inputs, so both become needed earlier on.
    needed[comparator.low] = needed[comparator.high] = true;
    kept.push_back(comparator);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace zvneighborhood::ops
