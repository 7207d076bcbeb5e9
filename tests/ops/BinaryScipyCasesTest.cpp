// Hand cases whose expected images are scipy.ndimage 1.10's binary
// morphology (Debian's python3-scipy; tests/ops/scipy_cases.py writes
// them): even footprints with origins (the reflection dilation makes),
// masks, border values, iterations to stability and footprints without
// their centre. A numpy array in C order is this library's column-major
// image with the dimensions reversed, so the shapes and origins below are
// numpy's and get reversed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zvneighborhood/ops/BinaryMorphology.h"

namespace zvneighborhood::ops {
namespace {

// One row of the table, with shapes and origin in numpy's axis order and the arrays flattened in C
// order. Propagation and hole filling do not read iterations, and hole filling reads neither
// borderValue nor mask.
struct ScipyBinaryCase {
  std::string operation;
  std::vector<std::size_t> shape;
  std::vector<std::uint8_t> input;
  std::vector<std::size_t> structureShape;
  std::vector<std::uint8_t> structure;
  std::vector<std::int64_t> origin;
  int iterations;
  bool borderValue;
  std::vector<std::uint8_t> mask;  // empty: none
  std::vector<std::uint8_t> expected;
};

// Each array needs as many values as its shape multiplies to: 42 for 6 x 7 and 60 for 4 x 5 x 3. A
// masked row shows that pixels outside the mask keep their input: in the propagation row index 9
// is true in the input, false in the mask and true in the result. The hole filling rows share one
// input and differ by footprint: the 2 x 2 one with a shifted origin also turns on column 1 of
// rows 4 and 5, which the cross leaves false.
const ScipyBinaryCase kCases[] = {
    {"dilation", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {2, 3}, {1, 0, 1, 1, 1, 0}, {0, -1}, 1, false, {}, {0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"dilation", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {4, 3}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {-1, 1}, 2, true, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"erosion", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {2, 3}, {1, 0, 1, 1, 1, 0}, {0, 1}, 1, true, {}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"erosion", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0}, {0, 0}, -1, true, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"erosion", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {3, 3}, {1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 0}, 3, true, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"dilation", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {3, 3}, {1, 0, 0, 0, 0, 1, 0, 1, 0}, {1, -1}, 2, false, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0}},
    {"opening", {4, 5, 3}, {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0}, {3, 3, 3}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}, 2, false, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"closing", {4, 5, 3}, {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0}, {3, 3, 3}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0}, 1, false, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"opening", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {4, 3}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, -1}, 1, true, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"closing", {6, 7}, {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {2, 3}, {1, 0, 1, 1, 1, 0}, {-1, 0}, 2, true, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}},
    {"propagation", {6, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0}, {0, 0}, -1, false, {1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0}},
    {"fillHoles", {6, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0}, {3, 3}, {0, 1, 0, 1, 1, 1, 0, 1, 0}, {0, 0}, -1, false, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}},
    {"fillHoles", {6, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0}, {2, 2}, {1, 1, 1, 1}, {-1, 0}, -1, false, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0}},
    {"fillHoles", {6, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0}, {3, 3}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}, -1, false, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}},
};

// Takes its argument by value, so the row in the table keeps numpy's order.
template <class T>
std::vector<T> reversed(std::vector<T> values) {
  std::reverse(values.begin(), values.end());
  return values;
}

TEST(BinaryScipyCases, EveryOperationGivesScipysImage) {
  for (const ScipyBinaryCase& c : kCases) {
    const std::string name = c.operation + ", iterations " + std::to_string(c.iterations);
    // Only the shape is reversed and the data stay as they are: element (r, c) of a 6 x 7 numpy
    // array lies at r * 7 + c, which is also where a column-major {7, 6} image has x = c, y = r.
    const ConstImageView input(c.input.data(), reversed(c.shape));
    // Structure and origin must be reversed together, or the shift would land on the wrong axis:
    // shape {2, 3} with origin {0, -1} becomes {3, 2} with {-1, 0}.
    const Footprint footprint = Footprint::fromMask(
        ConstImageView(c.structure.data(), reversed(c.structureShape)), reversed(c.origin));
    BinaryOptions options;
    options.iterations = c.iterations;
    options.borderValue = c.borderValue;
    // An empty vector stands for no mask, which is unambiguous because every image in the table
    // has pixels. Otherwise the options keep their unset mask.
    if (!c.mask.empty()) options.mask = ConstImageView(c.mask.data(), reversed(c.shape));
    // The same expected image must come out of the serial and the threaded run.
    for (unsigned threads : {1u, 4u}) {
      options.threads = threads;
      Image output(ElementType::uint8, reversed(c.shape));
      // The names in the table are exactly the six compared here, so one branch runs for each row.
      // A row with another spelling would run nothing and compare an output that no operation
      // wrote.
      if (c.operation == "erosion") binaryErosion(input, output.view(), footprint, options);
      if (c.operation == "dilation") binaryDilation(input, output.view(), footprint, options);
      if (c.operation == "opening") binaryOpening(input, output.view(), footprint, options);
      if (c.operation == "closing") binaryClosing(input, output.view(), footprint, options);
      if (c.operation == "propagation")
        binaryPropagation(input, output.view(), footprint, options.mask, c.borderValue, threads);
      // Passes only the thread count, since the outside always counts as background for hole
      // filling; the rows carry -1, false and an empty mask as fillers.
      if (c.operation == "fillHoles") binaryFillHoles(input, output.view(), footprint, threads);
      const std::uint8_t* const result = output.data<std::uint8_t>();
      // Compares raw bytes, so a true pixel must be stored as exactly 1 in a uint8 output and not
      // just as something nonzero. The length comes from expected, which has to match the output's
      // pixel count.
      EXPECT_EQ(std::vector<std::uint8_t>(result, result + c.expected.size()), c.expected) << name;
    }
  }
}

// An empty structure: nothing contradicts erosion, nothing feeds dilation.
TEST(BinaryScipyCases, AnEmptyFootprintErodesToTrueAndDilatesToFalse) {
  // Holds both truths, so the erosion is seen to turn false pixels true and the dilation to turn
  // true ones false.
  const std::vector<std::uint8_t> input = {0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
  // Nine cells, all false: the footprint has an extent of 3 x 3 but no neighbor in it.
  const std::vector<std::uint8_t> none(9, 0);
  const Footprint empty = Footprint::fromMask(ConstImageView(none.data(), {3, 3}));
  const ConstImageView image(input.data(), {4, 3});
  const Image eroded = binaryErosion(image, empty);
  const Image dilated = binaryDilation(image, empty);
  BinaryOptions masked;
  // The image is its own mask. A false pixel lies outside the mask and keeps its 0, while a true
  // one is eroded over no neighbors and gives 1, so the result repeats the input.
  masked.mask = image;
  const Image erodedInMask = binaryErosion(image, empty, masked);
  for (std::size_t p = 0; p < input.size(); ++p) {
    // With no neighbor to read, each pixel keeps the value its pass starts from, true for erosion
    // and false for dilation, whatever the input holds there.
    EXPECT_TRUE(eroded.data<bool>()[p]);
    EXPECT_FALSE(dilated.data<bool>()[p]);
    EXPECT_EQ(erodedInMask.data<bool>()[p], input[p] != 0);
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
