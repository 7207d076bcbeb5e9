// The coordinate each boundary mode reads, against the coordinates scipy's
// correlate reads (a one-hot weight at every offset from -9 to 9, images of
// 1 to 4 pixels): the table rows are the coordinate read at pixel 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Correlation.h"

namespace zvneighborhood::ops {
namespace {

struct ModeCase {
  BoundaryMode mode;
  std::ptrdiff_t size;
  std::vector<std::ptrdiff_t> atOffsetsFromMinus9;
};

const ModeCase kCases[] = {
    {BoundaryMode::reflect, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // scipy's n-dimensional path reads cval at -8 (a coordinate -2kn, k >= 2);
    // its separable path, like this library, reads 0.
    {BoundaryMode::reflect, 2, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}},
    {BoundaryMode::reflect, 3, {2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 2, 2}},
    {BoundaryMode::reflect, 4, {0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
    {BoundaryMode::mirror, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {BoundaryMode::mirror, 2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    {BoundaryMode::mirror, 3, {1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1}},
    {BoundaryMode::mirror, 4, {3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3}},
    {BoundaryMode::nearest, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {BoundaryMode::nearest, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2}},
    {BoundaryMode::wrap, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {BoundaryMode::wrap, 2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    {BoundaryMode::wrap, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
    {BoundaryMode::wrap, 4, {3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
    {BoundaryMode::constant, 2, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {BoundaryMode::skip, 4, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, -1, -1, -1, -1, -1, -1}},
};

// Pixel 0 of a correlation with the one neighbor at offset, over the image
// 1, 2, ..., size: the coordinate read, or -1 when nothing is read.
std::ptrdiff_t coordinateRead(BoundaryMode mode, std::ptrdiff_t offset, std::ptrdiff_t size) {
  std::vector<double> pixels;
  for (std::ptrdiff_t i = 0; i < size; ++i) pixels.push_back(static_cast<double>(i + 1));
  std::vector<double> out(pixels.size());
  Neighborhood single(1);
  single.addNeighbor({offset});
  FilterOptions options;
  options.mode = mode;
  correlate(ConstImageView(pixels.data(), {pixels.size()}), ImageView(out.data(), {out.size()}),
            Footprint(single), options);
  return static_cast<std::ptrdiff_t>(out[0]) - 1;
}

TEST(BoundaryMode, EveryModeReadsTheCoordinateScipyReads) {
  for (const ModeCase& c : kCases) {
    for (std::ptrdiff_t offset = -9; offset <= 9; ++offset)
      EXPECT_EQ(coordinateRead(c.mode, offset, c.size), c.atOffsetsFromMinus9[offset + 9])
          << "mode " << static_cast<int>(c.mode) << ", size " << c.size << ", offset " << offset;
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
