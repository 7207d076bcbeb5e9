// labelPeakCandidates against a model that filters each label's box on its
// own, as scikit-image's peak_local_max does (the box framed by 0, other
// pixels of the box at the lowest value, a flat object's pixels uncovered by
// a cross), on random images of 1 to 3 dimensions with ties, negative values,
// any window and border, on 1 and 3 threads; and a cancelled search throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {
namespace {

// Converts between a pixel's index and its coordinates, dimension 0 fastest, the order in which
// the views over the same vectors are read.
struct Grid {
  std::vector<std::size_t> sizes;
  std::size_t count() const {
    std::size_t n = 1;
    for (std::size_t s : sizes) n *= s;
    return n;
  }
  // Takes the remainder by each size in turn and divides it away: in a 3 by 2 grid, index 5 gives
  // 5 % 3 = 2, then 1 % 2 = 1, so (2, 1).
  std::vector<std::int64_t> at(std::size_t index) const {
    std::vector<std::int64_t> c;
    for (std::size_t s : sizes) c.push_back(static_cast<std::int64_t>(index % s)), index /= s;
    return c;
  }
  // The inverse of at, working from the top dimension down: (2, 1) in a 3 by 2 grid gives 1 * 3 +
  // 2 = 5. Coordinates are not checked, so callers must make sure they lie in the grid.
  std::size_t index(const std::vector<std::int64_t>& c) const {
    std::size_t i = 0;
    for (std::size_t d = sizes.size(); d-- > 0;) i = i * sizes[d] + static_cast<std::size_t>(c[d]);
    return i;
  }
};

std::vector<std::size_t> model(const Grid& grid, const std::vector<int>& image,
                               const std::vector<int>& labels, const PeakWindow& window) {
  const std::size_t n = grid.sizes.size();
  // The label a pixel counts for, or 0 if it lies in the border or its label is not positive. With
  // size 5 and border width 1, coordinates 1 to 3 remain; with size 1 and border width 1, none do.
  auto objectOf = [&](std::size_t i) {
    const auto c = grid.at(i);
    for (std::size_t d = 0; d < n; ++d)
      if (c[d] < static_cast<std::int64_t>(window.borderWidths[d]) ||
          c[d] >= static_cast<std::int64_t>(grid.sizes[d]) -
                      static_cast<std::int64_t>(window.borderWidths[d]))
        return 0;
    return std::max(labels[i], 0);
  };
  std::vector<std::size_t> found;
  const int most = *std::max_element(labels.begin(), labels.end());
  for (int label = 1; label <= most; ++label) {
    // Starting values beyond any coordinate on either side, so that the first member sets both
    // ends of the box.
    std::vector<std::int64_t> low(n, std::numeric_limits<std::int64_t>::max()), high(n, -1);
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < grid.count(); ++i) {
      if (objectOf(i) != label) continue;
      members.push_back(i);
      const auto c = grid.at(i);
      for (std::size_t d = 0; d < n; ++d) {
        low[d] = std::min(low[d], c[d]);
        high[d] = std::max(high[d], c[d]);
      }
    }
    // A label may be absent from the image or lie wholly in the border; its box would then still
    // hold the starting values.
    if (members.empty()) continue;
    auto inBox = [&](const std::vector<std::int64_t>& c) {
      for (std::size_t d = 0; d < n; ++d)
        if (c[d] < low[d] || c[d] > high[d]) return false;
      return true;
    };
    // The box test must come first: it keeps index from being given coordinates outside the grid.
    auto own = [&](const std::vector<std::int64_t>& c) {
      return inBox(c) && objectOf(grid.index(c)) == label;
    };
    bool single = true;
    for (std::size_t d = 0; d < n; ++d) single = single && low[d] == high[d];
    std::vector<std::size_t> peaks;
    for (std::size_t i : members) {
      const auto c = grid.at(i);
      int best = std::numeric_limits<int>::min();
      for (std::size_t k = 0; k < window.offsets.size() / n; ++k) {
        auto q = c;
        for (std::size_t d = 0; d < n; ++d) q[d] += window.offsets[k * n + d];
        const int lowest = std::numeric_limits<int>::min();
        // Outside the box a neighbor counts as 0, so a pixel of -1 beside the box's edge is no
        // peak if the window reaches out there. Inside the box, pixels of other objects count as
        // the lowest int and cannot beat a member.
        best = std::max(best, !inBox(q) ? 0 : own(q) ? image[grid.index(q)] : lowest);
      }
      // Equality, not >=: if the window lacks the zero offset, a pixel of 3 whose neighbors reach
      // at most 2 is not a peak.
      if (single || window.everyPixel || image[i] == best) peaks.push_back(i);
    }
    // When all members came out as peaks, the list is replaced by the members that no cross lying
    // wholly in the object covers. In a 3 by 3 block the one cross that fits covers five pixels,
    // and the four corners remain.
    if (peaks.size() == members.size() && !single && !window.everyPixel) {
      peaks.clear();
      for (std::size_t i : members) {
        const auto c = grid.at(i);
        bool covered = false;
        // Tries the crosses that could cover the pixel: centre 0 is the pixel itself, 1 and 2 are
        // its neighbors at -1 and +1 along dimension 0, 3 and 4 those along dimension 1. The arms
        // below are numbered the same way.
        for (std::size_t centre = 0; centre <= 2 * n && !covered; ++centre) {
          auto middle = c;
          if (centre) middle[(centre - 1) / 2] += centre % 2 ? -1 : 1;
          bool full = true;
          for (std::size_t arm = 0; arm <= 2 * n && full; ++arm) {
            auto q = middle;
            if (arm) q[(arm - 1) / 2] += arm % 2 ? -1 : 1;
            full = own(q);
          }
          covered = full;
        }
        if (!covered) peaks.push_back(i);
      }
    }
    found.insert(found.end(), peaks.begin(), peaks.end());
  }
  // Peaks were gathered label by label, while the comparison expects ascending pixel indices. A
  // pixel has one label, so none appears twice.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(LabelPeakCandidates, MatchesEachLabelFilteredInItsOwnBox) {
  std::mt19937 random(20);
  for (int round = 0; round < 600; ++round) {
    const std::size_t n = 1 + random() % 3;
    Grid grid;
    for (std::size_t d = 0; d < n; ++d) grid.sizes.push_back(1 + random() % (n == 3 ? 5 : 9));
    // Values run from 0 to 3 or from -2 to 1, few enough for many ties, and the negative ones meet
    // the 0 that frames the box.
    const int low = static_cast<int>(random() % 2) * -2;
    std::vector<int> image(grid.count()), labels(grid.count());
    for (int& v : image) v = low + static_cast<int>(random() % 4);
    // Labels run from -1 to 2, so negative labels and background occur beside two objects that may
    // be scattered or touch.
    for (int& v : labels) v = static_cast<int>(random() % 4) - 1;
    PeakWindow window;
    for (std::size_t d = 0; d < n; ++d) window.borderWidths.push_back(random() % 2);
    window.everyPixel = random() % 10 == 0;
    const int reach = 1 + static_cast<int>(random() % 2);
    for (std::size_t k = 0, m = 1 + random() % 6; k < m; ++k)
      for (std::size_t d = 0; d < n; ++d)
        window.offsets.push_back(static_cast<int>(random() % (2 * reach + 1)) - reach);
    // Half the rounds add the pixel itself to the window; in the others it is there just by
    // chance, which tests windows without a center.
    if (random() % 2)
      for (std::size_t d = 0; d < n; ++d) window.offsets.push_back(0);
    const std::vector<std::size_t> expected = model(grid, image, labels, window);
    for (unsigned threads : {1u, 3u}) {
      window.threads = threads;
      const LabelPeakCandidates found = labelPeakCandidates(
          ConstImageView(image.data(), grid.sizes), ConstImageView(labels.data(), grid.sizes),
          window);
      ASSERT_EQ(found.pixels, expected) << "round " << round << ", " << threads << " threads";
    }
  }
}

TEST(LabelPeakCandidates, CancelledSearchThrows) {
  const std::vector<std::size_t> sizes{64, 64};
  std::vector<float> image(64 * 64, 1.0f);
  std::vector<std::int32_t> labels(64 * 64, 1);
  PeakWindow window;
  window.offsets = {0, 0, 1, 0, 0, 1};
  window.borderWidths = {0, 0};
  // Asks to stop at the first call, so the search has to consult it at least once and leave by the
  // exception.
  const Cancellation stop{[](void*) { return true; }, nullptr};
  EXPECT_THROW(labelPeakCandidates(ConstImageView(image.data(), sizes),
                                   ConstImageView(labels.data(), sizes), window, stop),
               OperationCancelled);
}

}  // namespace
}  // namespace zvneighborhood::ops
