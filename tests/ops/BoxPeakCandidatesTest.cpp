// boxPeakCandidates against a brute-force window maximum (framed by 0) on
// random images of 1 to 3 dimensions with ties, negative values and sparse
// spikes, boxes of odd and even sizes, borders and floors, on 1 and 3
// threads, the floor given or set by a rule from the image's extremes:
// where it decides, its candidates are the model's; where it does not,
// every admitted pixel equals its window's maximum (the image may be flat)
// or the image holds NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {
namespace {

struct Case {
  std::vector<std::size_t> sizes, box;
  PeakWindow window;
  std::size_t count() const {
    std::size_t n = 1;
    for (std::size_t s : sizes) n *= s;
    return n;
  }
};

// Per pixel, whether it equals its window's maximum, and whether it lies
// inside the borders.
template <class T>
void model(const Case& c, const std::vector<T>& image, std::vector<bool>& peak,
           std::vector<bool>& inside) {
  const std::size_t n = c.sizes.size();
  peak.assign(image.size(), false);
  inside.assign(image.size(), true);
  for (std::size_t i = 0; i < image.size(); ++i) {
    std::vector<std::int64_t> at(n);
    for (std::size_t d = 0, rest = i; d < n; ++d) {
      at[d] = static_cast<std::int64_t>(rest % c.sizes[d]);
      rest /= c.sizes[d];
    }
    for (std::size_t d = 0; d < n; ++d) {
      const auto size = static_cast<std::int64_t>(c.sizes[d]);
      const auto border = static_cast<std::int64_t>(c.window.borderWidths[d]);
      if (at[d] < border || at[d] >= size - border) inside[i] = false;
    }
    T most = image[i];
    bool framed = false;
    std::vector<std::int64_t> step(n);
    for (std::size_t d = 0; d < n; ++d) step[d] = -static_cast<std::int64_t>(c.box[d] / 2);
    while (true) {
      std::size_t index = 0, stride = 1;
      bool within = true;
      for (std::size_t d = 0; d < n; ++d) {
        const std::int64_t q = at[d] + step[d];
        within = within && q >= 0 && q < static_cast<std::int64_t>(c.sizes[d]);
        index += static_cast<std::size_t>(q) * stride;
        stride *= c.sizes[d];
      }
      if (!within)
        framed = true;
      else
        most = std::max(most, image[index]);
      std::size_t d = 0;
      for (; d < n; ++d) {
        if (++step[d] <= static_cast<std::int64_t>(c.box[d] - 1 - c.box[d] / 2)) break;
        step[d] = -static_cast<std::int64_t>(c.box[d] / 2);
      }
      if (d == n) break;
    }
    if (framed) most = std::max(most, T(0));
    peak[i] = image[i] == most;
  }
}

template <class T>
void checkRandomCases(std::uint32_t seed, bool withNan) {
  std::mt19937 random(seed);
  int decided = 0;
  for (int round = 0; round < 600; ++round) {
    Case c;
    const std::size_t n = 1 + random() % 3;
    for (std::size_t d = 0; d < n; ++d) {
      c.sizes.push_back(1 + random() % (n == 1 ? 60 : n == 2 ? 24 : 10));
      c.box.push_back(1 + random() % 7);
      c.window.borderWidths.push_back(random() % 3);
    }
    const int low = random() % 2 ? -3 : 0;
    const int levels = random() % 2 ? 4 : 40;
    // Sparse spikes make the higher pixels of a window lie in other blocks
    // than the nearest neighbours.
    const bool spikes = random() % 3 == 0;
    std::vector<T> image(c.count());
    for (T& v : image)
      v = static_cast<T>(spikes && random() % 8 ? low : low + static_cast<int>(random() % levels));
    if constexpr (std::is_floating_point_v<T>)
      if (withNan && random() % 4 == 0) image[random() % image.size()] = std::nan("");
    const bool anyNan = std::any_of(image.begin(), image.end(), [](T v) { return v != v; });
    // A floor rule sets the floor above the image's lowest value, from the
    // pixels it is given (whose values it checks).
    const bool ruled = !anyNan && random() % 3 == 0;
    if (ruled) {
      c.window.floor = static_cast<double>(*std::min_element(image.begin(), image.end()));
      c.window.aboveFloorOnly = true;
    } else if (random() % 2) {
      c.window.floor = low + static_cast<int>(random() % 4);
      c.window.aboveFloorOnly = random() % 2;
    }
    const PeakFloorRule rule = [&](std::size_t lowest, std::size_t highest, PeakWindow& window) {
      EXPECT_EQ(image[lowest], *std::min_element(image.begin(), image.end()));
      EXPECT_EQ(image[highest], *std::max_element(image.begin(), image.end()));
      window.floor = static_cast<double>(image[lowest]);
      window.aboveFloorOnly = true;
    };
    std::vector<bool> peak, inside;
    model(c, image, peak, inside);
    std::vector<std::size_t> expected;
    bool everyAdmittedPeak = true;
    for (std::size_t i = 0; i < image.size(); ++i) {
      const bool admitted = inside[i] && c.window.admits(static_cast<double>(image[i]));
      if (admitted && peak[i]) expected.push_back(i);
      everyAdmittedPeak = everyAdmittedPeak && (!admitted || peak[i]);
    }
    for (unsigned threads : {1u, 3u}) {
      c.window.threads = threads;
      PeakWindow given = c.window;
      if (ruled) given.floor = 1e300;  // the rule's to set
      const auto found = boxPeakCandidates(ConstImageView(image.data(), c.sizes), c.box, given,
                                           {}, ruled ? rule : PeakFloorRule());
      if (found) {
        ASSERT_FALSE(anyNan) << "round " << round;
        ASSERT_EQ(*found, expected) << "round " << round << ", " << threads << " threads";
        ++decided;
      } else {
        ASSERT_TRUE(anyNan || everyAdmittedPeak) << "round " << round;
      }
    }
  }
  EXPECT_GT(decided, 500);
}

TEST(BoxPeakCandidates, MatchesTheWindowMaximumOnIntegers) { checkRandomCases<int>(20, false); }

TEST(BoxPeakCandidates, MatchesTheWindowMaximumOnDoublesAndLeavesNan) {
  checkRandomCases<double>(21, true);
}

TEST(BoxPeakCandidates, BadBoxesThrowAndCancelledSearchThrows) {
  const std::vector<std::size_t> sizes{64, 64};
  std::vector<float> image(64 * 64);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>(i % 7);
  PeakWindow window;
  window.borderWidths = {0, 0};
  const ConstImageView view(image.data(), sizes);
  EXPECT_THROW(boxPeakCandidates(view, {3}, window), std::invalid_argument);
  EXPECT_THROW(boxPeakCandidates(view, {3, 0}, window), std::invalid_argument);
  const Cancellation stop{[](void*) { return true; }, nullptr};
  EXPECT_THROW(boxPeakCandidates(view, {3, 3}, window, stop), OperationCancelled);
}

}  // namespace
}  // namespace zvneighborhood::ops
