/*
 * Sums the neighbors of each pixel with two plain loops and registers both as benchmark rows. The
 * naive loop sends each pixel through TestedNeighborSum, which checks every neighbor's
 * coordinates; the bound loop does so only near the border and sums the middle of each interior
 * line through linear offsets alone. Both step their coordinates with advance and add neighbors in
 * list order, which matters because float addition depends on order.
 */
#include "HandWrittenLoops.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RowRegistry.h"

namespace zvbench {

namespace {

// The neighborhood as flat tables, and the in-bounds test of the naive loop.
class TestedNeighborSum {
 public:
  explicit TestedNeighborSum(const BenchmarkCase& benchCase)
      : numDims(benchCase.numDims()),
        numNeighbors(benchCase.neighbors.size()),
        linearOffsets(benchCase.linearOffsets()),
        imageSize(benchCase.imageSize.begin(), benchCase.imageSize.end()) {
    // Neighbor j takes the numDims entries from j * numDims on, and must keep the same position j
    // as in linearOffsets.
    for (const Offsets& neighbor : benchCase.neighbors)
      subscriptOffsets.insert(subscriptOffsets.end(), neighbor.begin(), neighbor.end());
  }

  // coords and pixel must name the same pixel: coords decides which neighbors count, pixel locates
  // them in memory. Neighbors outside the image add nothing.
  float operator()(const std::int64_t* coords, std::size_t pixel, const float* in) const {
    float sum = 0.0f;
    const std::int64_t* offsets = subscriptOffsets.data();
    for (std::size_t j = 0; j < numNeighbors; ++j, offsets += numDims) {
      bool inside = true;
      for (std::size_t k = 0; k < numDims && inside; ++k) {
        // The test needs coordinates, as a linear index can't show a crossed edge: from x = 0,
        // offset (-1, 0) would land on the last pixel of the previous line.
        const std::int64_t coord = coords[k] + offsets[k];
        inside = coord >= 0 && coord < imageSize[k];
      }
      // A negative offset wraps when cast, and the unsigned addition wraps back: pixel 1000 with
      // offset -513 reads index 487.
      if (inside) sum += in[pixel + static_cast<std::size_t>(linearOffsets[j])];
    }
    return sum;
  }

  const std::size_t numDims;
  const std::size_t numNeighbors;
  const std::vector<std::int64_t> linearOffsets;
  const std::vector<std::int64_t> imageSize;

 private:
  std::vector<std::int64_t> subscriptOffsets;
};

// Moves coords to the next pixel (or line) in column-major order, from
// dimension firstDim up.
void advance(std::vector<std::int64_t>& coords, const std::vector<std::int64_t>& imageSize,
             std::size_t firstDim) {
  // A dimension that reaches its size returns to 0 and carries into the next one. After the last
  // pixel or line all the stepped coordinates are 0 again.
  for (std::size_t k = firstDim; k < coords.size(); ++k) {
    if (++coords[k] < imageSize[k]) return;
    coords[k] = 0;
  }
}

}  // namespace

void naiveNeighborSum(const BenchmarkCase& benchCase, const float* in, float* out) {
  const TestedNeighborSum testedSum(benchCase);
  std::vector<std::int64_t> coords(testedSum.numDims, 0);
  const std::size_t numPixels = benchCase.numPixels();
  for (std::size_t pixel = 0; pixel < numPixels; ++pixel) {
    out[pixel] = testedSum(coords.data(), pixel, in);
    advance(coords, testedSum.imageSize, 0);
  }
}

void boundNeighborSum(const BenchmarkCase& benchCase, const float* in, float* out) {
  const TestedNeighborSum testedSum(benchCase);
  const Offsets below = benchCase.reachBelow();
  const Offsets above = benchCase.reachAbove();
  const std::vector<std::int64_t>& imageSize = testedSum.imageSize;
  const std::int64_t* linearOffsets = testedSum.linearOffsets.data();
  const std::size_t numNeighbors = testedSum.numNeighbors;
  // Needs at least one dimension and a non-zero length, which is the divisor below.
  const std::int64_t lineLength = imageSize[0];
  const std::size_t numLines = benchCase.numPixels() / static_cast<std::size_t>(lineLength);

  std::vector<std::int64_t> coords(testedSum.numDims, 0);
  std::size_t lineStart = 0;
  for (std::size_t line = 0; line < numLines; ++line, lineStart += static_cast<std::size_t>(lineLength)) {
    // True only if the line has at least one interior pixel. With reach 3 on both sides, length 6
    // has none and length 7 has one, at x = 3.
    bool interiorLine = lineLength > below[0] + above[0];
    for (std::size_t k = 1; k < coords.size() && interiorLine; ++k)
      interiorLine = coords[k] >= below[k] && coords[k] + above[k] < imageSize[k];
    // On any other line both bounds equal lineLength, so the first loop tests the whole line and
    // the next two do nothing. With reach 3 and length 512, the untested pixels are x = 3 to 508.
    const std::int64_t interiorBegin = interiorLine ? below[0] : lineLength;
    const std::int64_t interiorEnd = interiorLine ? lineLength - above[0] : lineLength;

    for (coords[0] = 0; coords[0] < interiorBegin; ++coords[0]) {
      const std::size_t pixel = lineStart + static_cast<std::size_t>(coords[0]);
      out[pixel] = testedSum(coords.data(), pixel, in);
    }
    for (std::int64_t x = interiorBegin; x < interiorEnd; ++x) {
      const std::size_t pixel = lineStart + static_cast<std::size_t>(x);
      float sum = 0.0f;
      for (std::size_t j = 0; j < numNeighbors; ++j)
        sum += in[pixel + static_cast<std::size_t>(linearOffsets[j])];
      out[pixel] = sum;
    }
    // coords[0] is set afresh because the untested loop moves only x.
    for (coords[0] = interiorEnd; coords[0] < lineLength; ++coords[0]) {
      const std::size_t pixel = lineStart + static_cast<std::size_t>(coords[0]);
      out[pixel] = testedSum(coords.data(), pixel, in);
    }
    // Starts at dimension 1, since the first loop of the next line resets coords[0].
    advance(coords, imageSize, 1);
  }
}

namespace {

Row handWrittenRow(std::string name, int order,
                   void (*loop)(const BenchmarkCase&, const float*, float*), bool inScalingTable) {
  Row row{std::move(name), order, [loop](const BenchmarkCase& benchCase, const float* in) -> Job {
            // The job keeps a reference to the case and the bare input pointer, so both must
            // outlive it.
            return [loop, &benchCase, in](float* out) { loop(benchCase, in, out); };
          }};
  row.inScalingTable = inScalingTable;
  return row;
}

const RowRegistration naiveRow{handWrittenRow("naive", 0, naiveNeighborSum, false)};
const RowRegistration boundRow{handWrittenRow("bound", 1, boundNeighborSum, true)};

}  // namespace

}  // namespace zvbench
