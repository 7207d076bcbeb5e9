// The window configurations against a window-by-window model on random
// images of 1 to 3 dimensions (sizes 0 to 5, set pixels above 0, negative
// values unset), read through reversed strides, for several thread counts;
// bool images as well, whose contiguous rows take eight windows a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "zvneighborhood/ops/WindowConfigurations.h"

namespace zvneighborhood::ops {
namespace {

std::vector<std::int64_t> modelCounts(const std::vector<int>& values, const std::vector<std::size_t>& sizes) {
  const std::size_t numDims = sizes.size();
  std::vector<std::int64_t> counts(std::size_t{1} << (std::size_t{1} << numDims), 0);
  std::size_t windows = 1;
  for (const std::size_t size : sizes) windows *= size + 1;
  for (std::size_t w = 0; w < windows; ++w) {
    std::vector<std::int64_t> at(numDims);
    for (std::size_t d = 0, rest = w; d < numDims; rest /= sizes[d] + 1, ++d)
      at[d] = static_cast<std::int64_t>(rest % (sizes[d] + 1));
    unsigned code = 0;
    for (unsigned k = 0; k < (1u << numDims); ++k) {
      std::size_t position = 0, scale = 1;
      bool inside = true;
      for (std::size_t d = 0; d < numDims; ++d) {
        const std::int64_t s = at[d] - 1 + ((k >> d) & 1);
        inside = inside && s >= 0 && s < static_cast<std::int64_t>(sizes[d]);
        position += static_cast<std::size_t>(s) * scale;
        scale *= sizes[d];
      }
      if (inside && values[position] > 0) code |= 1u << k;
    }
    ++counts[code];
  }
  return counts;
}

TEST(WindowConfigurations, EqualTheWindowByWindowModel) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::size_t> sizes(1 + trial % 3);
    std::size_t count = 1;
    for (std::size_t& size : sizes) count *= (size = random() % 6);
    // Rows past a word of bools for a third of the images, with a tail.
    if (trial % 3 == 0 && count) {
      count /= sizes[0];
      sizes[0] = 8 + random() % 13;
      count *= sizes[0];
    }
    std::vector<int> values(count);
    for (int& value : values) value = static_cast<int>(random() % 3) - 1;
    // The same pixels through negative strides: the last in memory first.
    std::vector<int> reversed(values.rbegin(), values.rend());
    std::vector<std::ptrdiff_t> strides(sizes.size());
    std::ptrdiff_t stride = 1;
    for (std::size_t d = 0; d < sizes.size(); stride *= static_cast<std::ptrdiff_t>(sizes[d]), ++d)
      strides[d] = -stride;
    const ConstImageView view(count ? reversed.data() + count - 1 : nullptr, ElementType::int32, sizes, strides);
    const std::vector<std::int64_t> expected = modelCounts(values, sizes);
    for (const unsigned threads : {1u, 3u}) EXPECT_EQ(windowConfigurations(view, threads), expected);
    // As bools, contiguous rows eight windows a step.
    const std::unique_ptr<bool[]> set(new bool[count + 1]);
    for (std::size_t p = 0; p < count; ++p) set[p] = values[p] > 0;
    EXPECT_EQ(windowConfigurations(ConstImageView(set.get(), sizes)), expected);
  }
  const std::vector<std::size_t> fourDims = {2, 2, 2, 2};
  std::vector<int> values(16, 1);
  EXPECT_THROW(windowConfigurations(ConstImageView(values.data(), fourDims)), std::invalid_argument);
}

}  // namespace
}  // namespace zvneighborhood::ops
