#ifndef ZVNEIGHBORHOOD_SRC_OPS_RANK_RANKLEVELS_H
#define ZVNEIGHBORHOOD_SRC_OPS_RANK_RANKLEVELS_H

// An image of values too wide for a histogram as the ranks of its values
// among its distinct ones (levels), so that a histogram of the ranks can
// slide along wide windows: ranking commutes with taking the rank-th
// smallest, as long as equivalent values share one level (NaN is one
// level, above every number; -0 and 0 are one).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

template <class T, class Before>
class RankLevels {
 public:
  // The levels of input's values and of extra (the mode's cval).
  RankLevels(const ConstImageView& input, T extra) {
    levels_.resize(input.numPixels() + 1);
    levels_[0] = extra;
    const ImageView copy(levels_.data() + 1, input.type(), input.sizes());
    forEachElementOf<T, T, T>(input, input, copy, [](T value, T, T& to) { to = value; });
    const Before before;
    std::sort(levels_.begin(), levels_.end(), before);
    levels_.erase(std::unique(levels_.begin(), levels_.end(),
                              [&](T a, T b) { return !before(a, b) && !before(b, a); }),
                  levels_.end());
  }

  std::size_t size() const { return levels_.size(); }

  // The level equivalent to value (which the levels hold), by a search
  // without branches on the data: a branching one mispredicts at nearly
  // every step, while these overlap from one pixel to the next.
  std::uint32_t rankOf(T value) const {
    const Before before;
    const T* base = levels_.data();
    std::size_t n = levels_.size();
    while (n > 1) {
      const std::size_t half = n / 2;
      base += half * static_cast<std::size_t>(before(base[half - 1], value));
      n -= half;
    }
    return static_cast<std::uint32_t>(base - levels_.data());
  }

  // A uint32 image of the ranks of input's values; stops as asked.
  Image ranks(const ConstImageView& input, StopCheck& stop) const {
    Image ranked(ElementType::uint32, input.sizes());
    forEachElementOf<T, T, std::uint32_t>(input, input, ranked.view(),
                                          [&](T value, T, std::uint32_t& rank) {
                                            stop.checkpoint(1);
                                            rank = rankOf(value);
                                          });
    return ranked;
  }

  // output = the levels of ranks.
  void writeValues(const ConstImageView& ranks, const ImageView& output) const {
    forEachElementOf<std::uint32_t, std::uint32_t, T>(
        ranks, ranks, output, [&](std::uint32_t rank, std::uint32_t, T& value) {
          value = levels_[rank];
        });
  }

 private:
  std::vector<T> levels_;
};

}  // namespace zvneighborhood::ops

#endif
