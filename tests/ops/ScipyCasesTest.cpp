// Hand cases whose expected images are scipy.ndimage 1.10's output
// (Debian's python3-scipy; tests/ops/scipy_cases.py writes them), for one
// small uint8 image, an even footprint with every boundary mode and several
// origins. A numpy array in C order is the same memory as this library's
// column-major image with the dimensions reversed, so sizes and origins
// below are numpy's, reversed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Morphology.h"

namespace zvneighborhood::ops {
namespace {

// The fastest dimension has length 5, so entry n lies in row n / 5 and column n % 5, counting from
// zero. Entry 6, for instance, is row 1, column 1, value 213, with 241, 160, 175 above it and 198
// and 57 at its sides. The expected lists in kCases use this same numbering, and changing any
// pixel here makes them stale.
const std::vector<std::uint8_t> kImage = {241, 160, 175, 229, 148, 198, 213, 57, 14, 76, 72, 223, 233, 1, 127, 210, 33, 204, 30, 119};  // numpy shape (4, 5)
// Rows are 1 0 1 and 1 1 0. The pattern is not symmetric, so an operation that fails to mirror it,
// or mirrors it when it must not, picks other pixels and gives other numbers. The height of 2 has
// no middle row: with origin zero, erosion takes the row above and the pixel's own, while
// dilation, with the pattern mirrored, takes its own row and the one below.
const std::vector<std::uint8_t> kMask = {1, 0, 1, 1, 1, 0};   // numpy shape (2, 3)
// Entries 1 and 5 (-40 and -2.25) sit where kMask is 0 and must have no effect. At pixel 6 of the
// erosion, entry 5 would otherwise contribute 57 + 2.25, about 59, and beat the expected 78. The
// 120 is large enough to push some uint8 differences below zero, and the 3.5 brings in a fraction.
const std::vector<double> kStructure = {3.5, -40.0, 7.0, 120.0, 0.0, -2.25};
// All weights are multiples of 1/8, so products with uint8 pixels and their sums are exact in a
// double, and the results can be compared with == and no tolerance. They add up to 2.375, which is
// therefore the factor a region of constant value is multiplied by.
const std::vector<double> kWeights = {0.5, 0.0, -1.25, 2.0, 1.0, 0.125};

// One row of the table: which operation to run, how to treat the border, where to place the
// footprint and the image that must come out. The rows of kCases are brace lists matched by
// position, so the order of the fields must stay as it is.
struct ScipyCase {
  // Must be spelled as in the comparisons in run. The ending "Values" selects the footprint that
  // carries kStructure, and "correlateUint8" is the correlation whose output is uint8; plain
  // "correlate" and "convolve" work on doubles.
  std::string operation;
  // Decides what the window reads outside the image. For correlate at pixel 0 with origin zero,
  // the row above the image is row 0 itself in reflect and nearest, row 1 in mirror, row 3 in wrap
  // and 77s in constant, giving 663.5, 663.5, 421.25, 575.25 and 357.25.
  BoundaryMode mode;
  // Fastest dimension first, and two entries are required, since the failure message reads both.
  // With {-1, 0} correlate gives at column x what origin zero gives at x + 1, so 517.875 moves
  // from entry 6 to entry 5; convolve moves the other way. Shifted origins also separate reflect
  // from nearest, which agree when the window overhangs by one pixel: entry 4 of correlate is
  // 260.375 in reflect, where the third column is 229, but 2.375 * 148 = 351.5 in nearest.
  std::vector<std::int64_t> origin;
  // Holds 20 values in the order of kImage. Doubles serve both output types, as every uint8 value
  // is exact in a double.
  std::vector<double> expected;
};

// cval 77 throughout.
const ScipyCase kCases[] = {
    {"greyErosion", BoundaryMode::reflect, {0, 0}, {160, 160, 160, 148, 148, 160, 175, 57, 14, 14, 72, 57, 14, 1, 1, 72, 33, 1, 30, 1}},
    {"greyDilation", BoundaryMode::reflect, {0, 0}, {241, 198, 229, 229, 148, 223, 233, 223, 233, 127, 223, 233, 233, 204, 127, 210, 210, 204, 204, 119}},
    {"greyErosionValues", BoundaryMode::reflect, {0, 0}, {121, 121, 40, 55, 109, 78, 78, 57, 14, 76, 72, 50, 7, 1, 10, 68, 33, 169, 30, 254}},
    {"greyDilationValues", BoundaryMode::reflect, {0, 0}, {241, 205, 220, 229, 148, 226, 236, 230, 240, 196, 217, 223, 233, 247, 247, 217, 217, 204, 239, 239}},
    {"greyOpening", BoundaryMode::reflect, {0, 0}, {175, 160, 175, 148, 148, 175, 175, 57, 14, 14, 72, 72, 33, 1, 30, 72, 72, 33, 30, 30}},
    {"greyClosing", BoundaryMode::reflect, {0, 0}, {198, 198, 198, 148, 148, 198, 223, 198, 148, 127, 223, 223, 233, 127, 127, 210, 210, 204, 127, 119}},
    {"whiteTopHat", BoundaryMode::reflect, {0, 0}, {66, 0, 0, 81, 0, 23, 38, 0, 0, 62, 0, 151, 200, 0, 97, 138, 217, 171, 0, 89}},
    {"blackTopHat", BoundaryMode::reflect, {0, 0}, {213, 38, 23, 175, 0, 0, 10, 141, 134, 51, 151, 0, 0, 126, 0, 0, 177, 0, 97, 0}},
    {"morphologicalGradient", BoundaryMode::reflect, {0, 0}, {81, 38, 69, 81, 0, 63, 58, 166, 219, 113, 151, 176, 219, 203, 126, 138, 177, 203, 174, 118}},
    {"correlate", BoundaryMode::reflect, {0, 0}, {663.5, 565.625, 317.375, 500.0, 554.0, 541.125, 517.875, 278.5, 40.0, 43.0, 76.625, 423.875, 768.125, 416.375, 56.875, 391.375, 223.25, 384.0, 410.625, 35.625}},
    {"convolve", BoundaryMode::reflect, {0, 0}, {450.125, 321.125, 393.75, 513.625, 493.125, 670.25, 378.25, -166.625, -54.625, 292.0, 281.0, 537.5, 236.625, 88.625, 403.125, 56.25, 306.75, 241.875, 98.0, 382.75}},
    {"correlateUint8", BoundaryMode::reflect, {0, 0}, {151, 53, 61, 244, 42, 29, 5, 22, 40, 43, 76, 167, 0, 160, 56, 135, 223, 128, 154, 35}},
    {"greyErosion", BoundaryMode::constant, {0, 0}, {77, 77, 77, 77, 77, 77, 175, 57, 14, 14, 72, 57, 14, 1, 1, 77, 33, 1, 30, 1}},
    {"greyDilation", BoundaryMode::constant, {0, 0}, {241, 198, 229, 229, 148, 223, 233, 223, 233, 77, 223, 233, 233, 204, 127, 210, 204, 204, 119, 119}},
    {"greyErosionValues", BoundaryMode::constant, {0, 0}, {70, 70, 40, 55, 70, 73, 78, 57, 14, 70, 72, 50, 7, 1, 10, 73, 33, 169, 30, 254}},
    {"greyDilationValues", BoundaryMode::constant, {0, 0}, {241, 205, 220, 229, 197, 226, 236, 230, 240, 197, 87, 223, 233, 247, 197, 210, 84, 204, 239, 197}},
    {"greyOpening", BoundaryMode::constant, {0, 0}, {175, 77, 175, 77, 77, 175, 175, 57, 14, 77, 77, 77, 33, 1, 77, 77, 77, 77, 77, 77}},
    {"greyClosing", BoundaryMode::constant, {0, 0}, {77, 77, 77, 77, 77, 77, 223, 198, 148, 77, 77, 223, 233, 77, 77, 77, 204, 204, 119, 77}},
    {"whiteTopHat", BoundaryMode::constant, {0, 0}, {66, 83, 0, 152, 71, 23, 38, 0, 0, 255, 251, 146, 200, 0, 50, 133, 212, 127, 209, 42}},
    {"blackTopHat", BoundaryMode::constant, {0, 0}, {92, 173, 158, 104, 185, 135, 10, 141, 134, 1, 5, 0, 0, 76, 206, 123, 171, 0, 89, 214}},
    {"morphologicalGradient", BoundaryMode::constant, {0, 0}, {164, 121, 152, 152, 71, 146, 58, 166, 219, 63, 151, 176, 219, 203, 126, 133, 171, 203, 89, 118}},
    {"correlate", BoundaryMode::constant, {0, 0}, {357.25, 606.125, 465.875, 539.75, 557.875, 217.125, 517.875, 278.5, 40.0, 131.875, 26.125, 423.875, 768.125, 416.375, 49.375, 127.875, 223.25, 384.0, 410.625, 92.875}},
    {"convolve", BoundaryMode::constant, {0, 0}, {580.875, 321.125, 393.75, 513.625, 351.625, 648.875, 378.25, -166.625, -54.625, 269.0, 447.875, 537.5, 236.625, 88.625, 282.125, 227.875, 409.5, 210.375, 235.75, 219.0}},
    {"correlateUint8", BoundaryMode::constant, {0, 0}, {101, 94, 209, 27, 45, 217, 5, 22, 40, 131, 26, 167, 0, 160, 49, 127, 223, 128, 154, 92}},
    {"greyErosion", BoundaryMode::nearest, {0, 0}, {160, 160, 160, 148, 148, 160, 175, 57, 14, 14, 72, 57, 14, 1, 1, 72, 33, 1, 30, 1}},
    {"greyDilation", BoundaryMode::nearest, {0, 0}, {241, 198, 229, 229, 148, 223, 233, 223, 233, 127, 223, 233, 233, 204, 127, 210, 210, 204, 204, 119}},
    {"greyErosionValues", BoundaryMode::nearest, {0, 0}, {121, 121, 40, 55, 109, 78, 78, 57, 14, 76, 72, 50, 7, 1, 10, 68, 33, 169, 30, 254}},
    {"greyDilationValues", BoundaryMode::nearest, {0, 0}, {241, 205, 220, 229, 148, 226, 236, 230, 240, 196, 217, 223, 233, 247, 247, 217, 217, 204, 239, 239}},
    {"greyOpening", BoundaryMode::nearest, {0, 0}, {175, 160, 175, 148, 148, 175, 175, 57, 14, 14, 72, 72, 33, 1, 30, 72, 72, 33, 30, 30}},
    {"greyClosing", BoundaryMode::nearest, {0, 0}, {198, 198, 198, 148, 148, 198, 223, 198, 148, 127, 223, 223, 233, 127, 127, 210, 210, 204, 127, 119}},
    {"whiteTopHat", BoundaryMode::nearest, {0, 0}, {66, 0, 0, 81, 0, 23, 38, 0, 0, 62, 0, 151, 200, 0, 97, 138, 217, 171, 0, 89}},
    {"blackTopHat", BoundaryMode::nearest, {0, 0}, {213, 38, 23, 175, 0, 0, 10, 141, 134, 51, 151, 0, 0, 126, 0, 0, 177, 0, 97, 0}},
    {"morphologicalGradient", BoundaryMode::nearest, {0, 0}, {81, 38, 69, 81, 0, 63, 58, 166, 219, 113, 151, 176, 219, 203, 126, 138, 177, 203, 174, 118}},
    {"correlate", BoundaryMode::nearest, {0, 0}, {663.5, 565.625, 317.375, 500.0, 554.0, 541.125, 517.875, 278.5, 40.0, 43.0, 76.625, 423.875, 768.125, 416.375, 56.875, 391.375, 223.25, 384.0, 410.625, 35.625}},
    {"convolve", BoundaryMode::nearest, {0, 0}, {450.125, 321.125, 393.75, 513.625, 493.125, 670.25, 378.25, -166.625, -54.625, 292.0, 281.0, 537.5, 236.625, 88.625, 403.125, 56.25, 306.75, 241.875, 98.0, 382.75}},
    {"correlateUint8", BoundaryMode::nearest, {0, 0}, {151, 53, 61, 244, 42, 29, 5, 22, 40, 43, 76, 167, 0, 160, 56, 135, 223, 128, 154, 35}},
    {"greyErosion", BoundaryMode::mirror, {0, 0}, {160, 57, 14, 57, 14, 160, 175, 57, 14, 14, 72, 57, 14, 1, 1, 33, 33, 1, 30, 1}},
    {"greyDilation", BoundaryMode::mirror, {0, 0}, {241, 198, 229, 229, 229, 223, 233, 223, 233, 76, 223, 233, 233, 204, 127, 223, 233, 223, 233, 119}},
    {"greyErosionValues", BoundaryMode::mirror, {0, 0}, {40, 50, 7, 53, 7, 93, 78, 57, 14, 76, 72, 50, 7, 1, 7, 169, 33, 169, 30, 254}},
    {"greyDilationValues", BoundaryMode::mirror, {0, 0}, {241, 205, 220, 229, 148, 230, 236, 230, 240, 134, 87, 223, 233, 247, 127, 230, 236, 230, 240, 150}},
    {"greyOpening", BoundaryMode::mirror, {0, 0}, {175, 160, 175, 57, 57, 175, 175, 57, 14, 14, 72, 57, 33, 1, 30, 57, 72, 57, 30, 30}},
    {"greyClosing", BoundaryMode::mirror, {0, 0}, {198, 198, 198, 76, 229, 198, 223, 198, 223, 76, 223, 223, 233, 76, 127, 223, 223, 204, 127, 119}},
    {"whiteTopHat", BoundaryMode::mirror, {0, 0}, {66, 0, 0, 172, 91, 23, 38, 0, 0, 62, 0, 166, 200, 0, 97, 153, 217, 147, 0, 89}},
    {"blackTopHat", BoundaryMode::mirror, {0, 0}, {213, 38, 23, 103, 81, 0, 10, 141, 209, 0, 151, 0, 0, 75, 0, 13, 190, 0, 97, 0}},
    {"morphologicalGradient", BoundaryMode::mirror, {0, 0}, {81, 141, 215, 172, 215, 63, 58, 166, 219, 62, 151, 176, 219, 203, 126, 190, 200, 222, 203, 118}},
    {"correlate", BoundaryMode::mirror, {0, 0}, {421.25, 691.625, 612.625, 531.0, 624.125, 530.625, 517.875, 278.5, 40.0, -66.0, 386.125, 423.875, 768.125, 416.375, 118.625, 112.875, 223.25, 384.0, 410.625, 182.0}},
    {"convolve", BoundaryMode::mirror, {0, 0}, {421.25, 321.125, 393.75, 513.625, 624.125, 483.375, 378.25, -166.625, -54.625, 105.0, 521.125, 537.5, 236.625, 88.625, 106.625, 112.875, 493.75, -10.125, 65.75, 182.0}},
    {"correlateUint8", BoundaryMode::mirror, {0, 0}, {165, 179, 100, 19, 112, 18, 5, 22, 40, 190, 130, 167, 0, 160, 118, 112, 223, 128, 154, 182}},
    {"greyErosion", BoundaryMode::wrap, {0, 0}, {33, 160, 30, 119, 30, 76, 175, 57, 14, 14, 72, 57, 14, 1, 1, 119, 33, 1, 30, 1}},
    {"greyDilation", BoundaryMode::wrap, {0, 0}, {241, 198, 229, 229, 241, 223, 233, 223, 233, 198, 223, 233, 233, 204, 210, 210, 241, 229, 175, 241}},
    {"greyErosionValues", BoundaryMode::wrap, {0, 0}, {26, 121, 23, 55, 26, 144, 78, 57, 14, 76, 7, 50, 7, 1, 10, 123, 33, 169, 30, 254}},
    {"greyDilationValues", BoundaryMode::wrap, {0, 0}, {241, 205, 220, 229, 201, 226, 236, 230, 240, 76, 126, 223, 233, 247, 213, 210, 248, 232, 239, 244}},
    {"greyOpening", BoundaryMode::wrap, {0, 0}, {175, 160, 175, 119, 76, 175, 175, 57, 14, 76, 72, 119, 33, 1, 119, 160, 33, 160, 30, 119}},
    {"greyClosing", BoundaryMode::wrap, {0, 0}, {241, 198, 175, 229, 175, 198, 223, 198, 223, 198, 198, 223, 233, 198, 204, 210, 210, 204, 175, 175}},
    {"whiteTopHat", BoundaryMode::wrap, {0, 0}, {66, 0, 0, 110, 72, 23, 38, 0, 0, 0, 0, 104, 200, 0, 8, 50, 0, 44, 0, 0}},
    {"blackTopHat", BoundaryMode::wrap, {0, 0}, {0, 38, 0, 0, 27, 0, 10, 141, 209, 122, 126, 0, 0, 197, 77, 0, 177, 0, 145, 56}},
    {"morphologicalGradient", BoundaryMode::wrap, {0, 0}, {208, 38, 199, 110, 211, 147, 58, 166, 219, 184, 151, 176, 219, 203, 209, 91, 208, 228, 145, 240}},
    {"correlate", BoundaryMode::wrap, {0, 0}, {575.25, 513.875, 502.625, 550.75, 388.625, 250.625, 517.875, 278.5, 40.0, -58.0, 125.625, 423.875, 768.125, 416.375, -102.5, 236.875, 223.25, 384.0, 410.625, 115.75}},
    {"convolve", BoundaryMode::wrap, {0, 0}, {591.0, 321.125, 393.75, 513.625, 740.125, 586.25, 378.25, -166.625, -54.625, 508.5, 401.625, 537.5, 236.625, 88.625, 338.625, 185.875, 253.5, 182.625, 148.75, 377.0}},
    {"correlateUint8", BoundaryMode::wrap, {0, 0}, {63, 1, 246, 38, 132, 250, 5, 22, 40, 198, 125, 167, 0, 160, 154, 236, 223, 128, 154, 115}},
    {"greyErosion", BoundaryMode::reflect, {-1, 0}, {160, 160, 148, 148, 148, 175, 57, 14, 14, 76, 57, 14, 1, 1, 14, 33, 1, 30, 1, 1}},
    {"greyDilation", BoundaryMode::reflect, {-1, 0}, {241, 241, 198, 229, 229, 223, 223, 233, 223, 233, 210, 223, 233, 233, 204, 210, 210, 210, 204, 204}},
    {"greyErosionValues", BoundaryMode::reflect, {-1, 0}, {121, 40, 55, 109, 28, 78, 57, 14, 76, 76, 50, 7, 1, 10, 7, 33, 169, 30, 254, 119}},
    {"greyDilationValues", BoundaryMode::reflect, {-1, 0}, {241, 241, 205, 220, 229, 230, 226, 236, 230, 240, 213, 217, 223, 233, 247, 213, 217, 217, 204, 239}},
    {"greyOpening", BoundaryMode::reflect, {-1, 0}, {175, 175, 175, 148, 148, 175, 175, 57, 14, 76, 57, 57, 33, 1, 30, 33, 33, 33, 30, 30}},
    {"greyClosing", BoundaryMode::reflect, {-1, 0}, {198, 198, 198, 229, 229, 198, 223, 198, 223, 229, 210, 223, 233, 204, 204, 210, 210, 204, 204, 204}},
    {"whiteTopHat", BoundaryMode::reflect, {-1, 0}, {66, 241, 0, 81, 0, 23, 38, 0, 0, 0, 15, 166, 200, 0, 97, 177, 0, 171, 0, 89}},
    {"blackTopHat", BoundaryMode::reflect, {-1, 0}, {213, 38, 23, 0, 81, 0, 10, 141, 209, 153, 138, 0, 0, 203, 77, 0, 177, 0, 174, 85}},
    {"morphologicalGradient", BoundaryMode::reflect, {-1, 0}, {81, 81, 50, 81, 81, 48, 166, 219, 209, 157, 153, 209, 232, 232, 190, 177, 209, 180, 203, 203}},
    {"correlate", BoundaryMode::reflect, {-1, 0}, {565.625, 317.375, 500.0, 554.0, 260.375, 517.875, 278.5, 40.0, 43.0, 17.5, 423.875, 768.125, 416.375, 56.875, 401.625, 223.25, 384.0, 410.625, 35.625, 423.0}},
    {"convolve", BoundaryMode::reflect, {-1, 0}, {575.75, 450.125, 321.125, 393.75, 513.625, 377.875, 670.25, 378.25, -166.625, -54.625, 307.625, 281.0, 537.5, 236.625, 88.625, 697.875, 56.25, 306.75, 241.875, 98.0}},
    {"correlateUint8", BoundaryMode::reflect, {-1, 0}, {53, 61, 244, 42, 4, 5, 22, 40, 43, 17, 167, 0, 160, 56, 145, 223, 128, 154, 35, 167}},
    {"greyErosion", BoundaryMode::constant, {-1, 0}, {77, 77, 77, 77, 77, 175, 57, 14, 14, 76, 57, 14, 1, 1, 76, 33, 1, 30, 1, 77}},
    {"greyDilation", BoundaryMode::constant, {-1, 0}, {241, 241, 198, 229, 229, 198, 223, 233, 223, 233, 210, 223, 233, 233, 204, 210, 210, 204, 204, 119}},
    {"greyErosionValues", BoundaryMode::constant, {-1, 0}, {70, 40, 55, 70, 28, 78, 57, 14, 70, 70, 50, 7, 1, 10, 7, 33, 169, 30, 254, 70}},
    {"greyDilationValues", BoundaryMode::constant, {-1, 0}, {201, 241, 205, 220, 229, 84, 226, 236, 230, 240, 213, 87, 223, 233, 247, 84, 210, 84, 204, 239}},
    {"greyOpening", BoundaryMode::constant, {-1, 0}, {175, 77, 175, 77, 77, 175, 175, 57, 14, 76, 77, 77, 33, 1, 77, 77, 77, 77, 77, 77}},
    {"greyClosing", BoundaryMode::constant, {-1, 0}, {77, 77, 77, 77, 77, 198, 223, 198, 77, 77, 198, 223, 233, 77, 77, 210, 204, 204, 77, 77}},
    {"whiteTopHat", BoundaryMode::constant, {-1, 0}, {66, 83, 0, 152, 71, 23, 38, 0, 0, 0, 251, 146, 200, 0, 50, 133, 212, 127, 209, 42}},
    {"blackTopHat", BoundaryMode::constant, {-1, 0}, {92, 173, 158, 104, 185, 0, 10, 141, 63, 1, 126, 0, 0, 76, 206, 0, 171, 0, 47, 214}},
    {"morphologicalGradient", BoundaryMode::constant, {-1, 0}, {164, 164, 121, 152, 152, 23, 166, 219, 209, 157, 153, 209, 232, 232, 128, 177, 209, 174, 203, 42}},
    {"correlate", BoundaryMode::constant, {-1, 0}, {606.125, 465.875, 539.75, 557.875, 324.875, 517.875, 278.5, 40.0, 131.875, 216.375, 423.875, 768.125, 416.375, 49.375, 282.375, 223.25, 384.0, 410.625, 92.875, 291.875}},
    {"convolve", BoundaryMode::constant, {-1, 0}, {571.375, 580.875, 321.125, 393.75, 513.625, 422.375, 648.875, 378.25, -166.625, -54.625, 239.375, 447.875, 537.5, 236.625, 88.625, 448.875, 227.875, 409.5, 210.375, 235.75}},
    {"correlateUint8", BoundaryMode::constant, {-1, 0}, {94, 209, 27, 45, 68, 5, 22, 40, 131, 216, 167, 0, 160, 49, 26, 223, 128, 154, 92, 35}},
    {"greyErosion", BoundaryMode::nearest, {-1, 0}, {160, 160, 148, 148, 148, 175, 57, 14, 14, 76, 57, 14, 1, 1, 76, 33, 1, 30, 1, 119}},
    {"greyDilation", BoundaryMode::nearest, {-1, 0}, {241, 241, 198, 229, 229, 198, 223, 233, 223, 233, 210, 223, 233, 233, 204, 210, 210, 210, 204, 204}},
    {"greyErosionValues", BoundaryMode::nearest, {-1, 0}, {121, 40, 55, 109, 28, 78, 57, 14, 76, 76, 50, 7, 1, 10, 7, 33, 169, 30, 254, 119}},
    {"greyDilationValues", BoundaryMode::nearest, {-1, 0}, {241, 241, 205, 220, 229, 198, 226, 236, 230, 240, 217, 217, 223, 233, 247, 217, 217, 217, 204, 239}},
    {"greyOpening", BoundaryMode::nearest, {-1, 0}, {175, 175, 175, 148, 148, 175, 175, 57, 14, 76, 57, 57, 33, 1, 119, 33, 33, 33, 30, 119}},
    {"greyClosing", BoundaryMode::nearest, {-1, 0}, {198, 198, 198, 229, 229, 198, 223, 198, 223, 229, 198, 223, 233, 204, 204, 210, 210, 204, 204, 204}},
    {"whiteTopHat", BoundaryMode::nearest, {-1, 0}, {66, 241, 0, 81, 0, 23, 38, 0, 0, 0, 15, 166, 200, 0, 8, 177, 0, 171, 0, 0}},
    {"blackTopHat", BoundaryMode::nearest, {-1, 0}, {213, 38, 23, 0, 81, 0, 10, 141, 209, 153, 126, 0, 0, 203, 77, 0, 177, 0, 174, 85}},
    {"morphologicalGradient", BoundaryMode::nearest, {-1, 0}, {81, 81, 50, 81, 81, 23, 166, 219, 209, 157, 153, 209, 232, 232, 128, 177, 209, 180, 203, 85}},
    {"correlate", BoundaryMode::nearest, {-1, 0}, {565.625, 317.375, 500.0, 554.0, 351.5, 517.875, 278.5, 40.0, 43.0, 126.5, 423.875, 768.125, 416.375, 56.875, 339.875, 223.25, 384.0, 410.625, 35.625, 276.625}},
    {"convolve", BoundaryMode::nearest, {-1, 0}, {604.625, 450.125, 321.125, 393.75, 513.625, 564.75, 670.25, 378.25, -166.625, -54.625, 67.5, 281.0, 537.5, 236.625, 88.625, 498.75, 56.25, 306.75, 241.875, 98.0}},
    {"correlateUint8", BoundaryMode::nearest, {-1, 0}, {53, 61, 244, 42, 95, 5, 22, 40, 43, 126, 167, 0, 160, 56, 83, 223, 128, 154, 35, 20}},
    {"greyErosion", BoundaryMode::mirror, {-1, 0}, {57, 14, 57, 14, 57, 175, 57, 14, 14, 14, 57, 14, 1, 1, 1, 33, 1, 30, 1, 30}},
    {"greyDilation", BoundaryMode::mirror, {-1, 0}, {241, 241, 198, 229, 229, 233, 223, 233, 223, 233, 223, 223, 233, 233, 204, 233, 223, 233, 223, 233}},
    {"greyErosionValues", BoundaryMode::mirror, {-1, 0}, {50, 7, 53, 7, 28, 78, 57, 14, 76, 14, 50, 7, 1, 7, 1, 33, 169, 30, 254, 30}},
    {"greyDilationValues", BoundaryMode::mirror, {-1, 0}, {201, 241, 205, 220, 229, 240, 230, 236, 230, 240, 223, 87, 223, 233, 247, 240, 230, 236, 230, 240}},
    {"greyOpening", BoundaryMode::mirror, {-1, 0}, {175, 57, 175, 57, 57, 175, 175, 57, 14, 14, 57, 57, 33, 1, 30, 57, 33, 57, 30, 30}},
    {"greyClosing", BoundaryMode::mirror, {-1, 0}, {233, 198, 198, 223, 229, 198, 223, 198, 223, 198, 223, 223, 233, 204, 204, 223, 223, 204, 223, 204}},
    {"whiteTopHat", BoundaryMode::mirror, {-1, 0}, {66, 103, 0, 172, 91, 23, 38, 0, 0, 62, 15, 166, 200, 0, 97, 153, 0, 147, 0, 89}},
    {"blackTopHat", BoundaryMode::mirror, {-1, 0}, {248, 38, 23, 250, 81, 0, 10, 141, 209, 122, 151, 0, 0, 203, 77, 13, 190, 0, 193, 85}},
    {"morphologicalGradient", BoundaryMode::mirror, {-1, 0}, {184, 227, 141, 215, 172, 58, 166, 219, 209, 219, 166, 209, 232, 232, 203, 200, 222, 203, 222, 203}},
    {"correlate", BoundaryMode::mirror, {-1, 0}, {691.625, 612.625, 531.0, 624.125, 513.625, 517.875, 278.5, 40.0, -66.0, 28.375, 423.875, 768.125, 416.375, 118.625, 250.875, 223.25, 384.0, 410.625, 182.0, 65.75}},
    {"convolve", BoundaryMode::mirror, {-1, 0}, {691.625, 421.25, 321.125, 393.75, 513.625, 360.875, 483.375, 378.25, -166.625, -54.625, 246.125, 521.125, 537.5, 236.625, 88.625, 223.25, 112.875, 493.75, -10.125, 65.75}},
    {"correlateUint8", BoundaryMode::mirror, {-1, 0}, {179, 100, 19, 112, 1, 5, 22, 40, 190, 28, 167, 0, 160, 118, 250, 223, 128, 154, 182, 65}},
    {"greyErosion", BoundaryMode::wrap, {-1, 0}, {160, 30, 119, 30, 33, 175, 57, 14, 14, 76, 57, 14, 1, 1, 72, 33, 1, 30, 1, 119}},
    {"greyDilation", BoundaryMode::wrap, {-1, 0}, {241, 241, 198, 229, 229, 198, 223, 233, 223, 233, 210, 223, 233, 233, 204, 241, 210, 241, 229, 175}},
    {"greyErosionValues", BoundaryMode::wrap, {-1, 0}, {121, 23, 55, 26, 26, 78, 57, 14, 76, 144, 50, 7, 1, 10, 7, 33, 169, 30, 254, 123}},
    {"greyDilationValues", BoundaryMode::wrap, {-1, 0}, {201, 241, 205, 220, 229, 76, 226, 236, 230, 240, 213, 126, 223, 233, 247, 244, 210, 248, 232, 239}},
    {"greyOpening", BoundaryMode::wrap, {-1, 0}, {175, 160, 175, 119, 76, 175, 175, 57, 14, 76, 72, 119, 33, 1, 119, 160, 33, 160, 30, 119}},
    {"greyClosing", BoundaryMode::wrap, {-1, 0}, {241, 198, 175, 229, 175, 198, 223, 198, 223, 198, 198, 223, 233, 198, 204, 210, 210, 204, 175, 175}},
    {"whiteTopHat", BoundaryMode::wrap, {-1, 0}, {66, 0, 0, 110, 72, 23, 38, 0, 0, 0, 0, 104, 200, 0, 8, 50, 0, 44, 0, 0}},
    {"blackTopHat", BoundaryMode::wrap, {-1, 0}, {0, 38, 0, 0, 27, 0, 10, 141, 209, 122, 126, 0, 0, 197, 77, 0, 177, 0, 145, 56}},
    {"morphologicalGradient", BoundaryMode::wrap, {-1, 0}, {81, 211, 79, 199, 196, 23, 166, 219, 209, 157, 153, 209, 232, 232, 132, 208, 209, 211, 228, 56}},
    {"correlate", BoundaryMode::wrap, {-1, 0}, {513.875, 502.625, 550.75, 388.625, 575.25, 517.875, 278.5, 40.0, -58.0, 250.625, 423.875, 768.125, 416.375, -102.5, 125.625, 223.25, 384.0, 410.625, 115.75, 236.875}},
    {"convolve", BoundaryMode::wrap, {-1, 0}, {740.125, 591.0, 321.125, 393.75, 513.625, 508.5, 586.25, 378.25, -166.625, -54.625, 338.625, 401.625, 537.5, 236.625, 88.625, 377.0, 185.875, 253.5, 182.625, 148.75}},
    {"correlateUint8", BoundaryMode::wrap, {-1, 0}, {1, 246, 38, 132, 63, 5, 22, 40, 198, 250, 167, 0, 160, 154, 125, 223, 128, 154, 115, 236}},
    {"greyErosion", BoundaryMode::reflect, {1, -1}, {160, 160, 175, 57, 14, 72, 72, 57, 14, 1, 33, 72, 33, 1, 30, 33, 33, 33, 30, 30}},
    {"greyDilation", BoundaryMode::reflect, {1, -1}, {241, 229, 229, 229, 229, 198, 229, 229, 148, 229, 233, 223, 233, 127, 127, 233, 233, 204, 127, 127}},
    {"greyErosionValues", BoundaryMode::reflect, {1, -1}, {93, 78, 78, 57, 14, 72, 72, 50, 7, 1, 65, 68, 33, 169, 30, 29, 26, 33, 23, 30}},
    {"greyDilationValues", BoundaryMode::reflect, {1, -1}, {248, 232, 229, 236, 232, 205, 220, 229, 148, 148, 236, 230, 240, 196, 134, 223, 233, 247, 247, 127}},
    {"greyOpening", BoundaryMode::reflect, {1, -1}, {175, 175, 175, 57, 57, 175, 175, 57, 14, 57, 72, 72, 33, 30, 30, 72, 33, 33, 30, 30}},
    {"greyClosing", BoundaryMode::reflect, {1, -1}, {198, 198, 198, 229, 148, 198, 198, 198, 148, 127, 223, 223, 233, 127, 127, 233, 233, 204, 127, 127}},
    {"whiteTopHat", BoundaryMode::reflect, {1, -1}, {66, 241, 0, 172, 91, 23, 38, 0, 0, 19, 0, 151, 200, 227, 97, 138, 0, 171, 0, 89}},
    {"blackTopHat", BoundaryMode::reflect, {1, -1}, {213, 38, 23, 0, 0, 0, 241, 141, 134, 51, 151, 0, 0, 126, 0, 23, 200, 0, 97, 8}},
    {"morphologicalGradient", BoundaryMode::reflect, {1, -1}, {81, 69, 54, 172, 215, 126, 157, 172, 134, 228, 200, 151, 200, 126, 97, 200, 200, 171, 97, 97}},
    {"correlate", BoundaryMode::reflect, {1, -1}, {427.5, 541.125, 517.875, 278.5, 40.0, 386.0, 76.625, 423.875, 768.125, 416.375, 323.75, 391.375, 223.25, 384.0, 410.625, 56.25, 697.875, 328.5, 252.75, 406.125}},
    {"convolve", BoundaryMode::reflect, {1, -1}, {326.375, 567.5, 402.125, 260.375, 554.0, 321.125, 393.75, 513.625, 493.125, 536.5, 378.25, -166.625, -54.625, 292.0, -44.75, 537.5, 236.625, 88.625, 403.125, 11.125}},
    {"correlateUint8", BoundaryMode::reflect, {1, -1}, {171, 29, 5, 22, 40, 130, 76, 167, 0, 160, 67, 135, 223, 128, 154, 56, 185, 72, 252, 150}},
    {"greyErosion", BoundaryMode::constant, {1, -1}, {77, 77, 175, 57, 14, 77, 72, 57, 14, 1, 72, 77, 33, 1, 30, 77, 33, 77, 30, 77}},
    {"greyDilation", BoundaryMode::constant, {1, -1}, {241, 229, 175, 229, 148, 198, 229, 229, 148, 77, 233, 223, 233, 77, 127, 233, 233, 204, 127, 119}},
    {"greyErosionValues", BoundaryMode::constant, {1, -1}, {73, 73, 78, 57, 14, 73, 72, 50, 7, 1, 65, 73, 33, 169, 30, 73, 26, 77, 23, 77}},
    {"greyDilationValues", BoundaryMode::constant, {1, -1}, {248, 232, 197, 236, 197, 205, 220, 229, 197, 197, 236, 230, 240, 197, 197, 223, 233, 247, 197, 197}},
    {"greyOpening", BoundaryMode::constant, {1, -1}, {175, 77, 175, 77, 77, 175, 175, 57, 77, 77, 72, 77, 33, 77, 77, 77, 33, 77, 77, 77}},
    {"greyClosing", BoundaryMode::constant, {1, -1}, {77, 77, 175, 229, 148, 77, 77, 198, 148, 77, 77, 77, 233, 77, 127, 77, 77, 77, 77, 77}},
    {"whiteTopHat", BoundaryMode::constant, {1, -1}, {66, 83, 0, 152, 71, 23, 38, 0, 193, 255, 0, 146, 200, 180, 50, 133, 0, 127, 209, 42}},
    {"blackTopHat", BoundaryMode::constant, {1, -1}, {92, 173, 0, 0, 0, 135, 120, 141, 134, 1, 5, 110, 0, 76, 0, 123, 44, 129, 47, 214}},
    {"morphologicalGradient", BoundaryMode::constant, {1, -1}, {164, 152, 0, 172, 134, 121, 157, 172, 134, 76, 161, 146, 200, 76, 97, 156, 200, 127, 97, 42}},
    {"correlate", BoundaryMode::constant, {1, -1}, {-7.0, 217.125, 517.875, 278.5, 40.0, 31.0, 26.125, 423.875, 768.125, 416.375, 205.75, 127.875, 223.25, 384.0, 410.625, 16.625, 237.875, 90.625, 219.625, 193.875}},
    {"convolve", BoundaryMode::constant, {1, -1}, {26.875, 155.125, 95.875, -7.125, 94.125, 321.125, 393.75, 513.625, 351.625, 193.0, 378.25, -166.625, -54.625, 269.0, 120.25, 537.5, 236.625, 88.625, 282.125, 136.625}},
    {"correlateUint8", BoundaryMode::constant, {1, -1}, {249, 217, 5, 22, 40, 31, 26, 167, 0, 160, 205, 127, 223, 128, 154, 16, 237, 90, 219, 193}},
    {"greyErosion", BoundaryMode::nearest, {1, -1}, {198, 160, 175, 57, 14, 72, 72, 57, 14, 1, 72, 72, 33, 1, 30, 210, 33, 33, 30, 30}},
    {"greyDilation", BoundaryMode::nearest, {1, -1}, {241, 229, 229, 229, 148, 198, 229, 229, 148, 148, 233, 223, 233, 127, 127, 233, 233, 204, 127, 127}},
    {"greyErosionValues", BoundaryMode::nearest, {1, -1}, {78, 78, 78, 57, 14, 72, 72, 50, 7, 1, 65, 68, 33, 169, 30, 90, 26, 33, 23, 30}},
    {"greyDilationValues", BoundaryMode::nearest, {1, -1}, {248, 232, 229, 236, 155, 205, 220, 229, 148, 148, 236, 230, 240, 196, 196, 223, 233, 247, 247, 247}},
    {"greyOpening", BoundaryMode::nearest, {1, -1}, {198, 175, 175, 57, 14, 175, 175, 57, 14, 14, 72, 72, 33, 30, 30, 210, 33, 33, 30, 30}},
    {"greyClosing", BoundaryMode::nearest, {1, -1}, {198, 198, 198, 229, 148, 198, 198, 198, 148, 127, 233, 223, 233, 127, 127, 233, 233, 204, 127, 127}},
    {"whiteTopHat", BoundaryMode::nearest, {1, -1}, {43, 241, 0, 172, 134, 23, 38, 0, 0, 62, 0, 151, 200, 227, 97, 0, 0, 171, 0, 89}},
    {"blackTopHat", BoundaryMode::nearest, {1, -1}, {213, 38, 23, 0, 0, 0, 241, 141, 134, 51, 161, 0, 0, 126, 0, 23, 200, 0, 97, 8}},
    {"morphologicalGradient", BoundaryMode::nearest, {1, -1}, {43, 69, 54, 172, 134, 126, 157, 172, 134, 147, 161, 151, 200, 126, 97, 23, 200, 171, 97, 97}},
    {"correlate", BoundaryMode::nearest, {1, -1}, {438.0, 541.125, 517.875, 278.5, 40.0, 76.5, 76.625, 423.875, 768.125, 416.375, 602.25, 391.375, 223.25, 384.0, 410.625, 498.75, 697.875, 328.5, 252.75, 406.125}},
    {"convolve", BoundaryMode::nearest, {1, -1}, {326.375, 567.5, 402.125, 260.375, 351.5, 321.125, 393.75, 513.625, 493.125, 405.5, 378.25, -166.625, -54.625, 292.0, 142.25, 537.5, 236.625, 88.625, 403.125, 307.625}},
    {"correlateUint8", BoundaryMode::nearest, {1, -1}, {182, 29, 5, 22, 40, 76, 76, 167, 0, 160, 90, 135, 223, 128, 154, 242, 185, 72, 252, 150}},
    {"greyErosion", BoundaryMode::mirror, {1, -1}, {57, 160, 175, 57, 14, 57, 72, 57, 14, 1, 33, 33, 33, 1, 30, 204, 33, 72, 30, 1}},
    {"greyDilation", BoundaryMode::mirror, {1, -1}, {241, 229, 175, 229, 175, 198, 229, 229, 229, 229, 233, 223, 233, 76, 233, 233, 233, 204, 127, 233}},
    {"greyErosionValues", BoundaryMode::mirror, {1, -1}, {171, 93, 78, 57, 14, 53, 72, 50, 7, 1, 33, 169, 33, 169, 30, 113, 26, 197, 23, 1}},
    {"greyDilationValues", BoundaryMode::mirror, {1, -1}, {248, 232, 196, 236, 178, 205, 220, 229, 148, 229, 236, 230, 240, 134, 236, 223, 233, 247, 127, 207}},
    {"greyOpening", BoundaryMode::mirror, {1, -1}, {175, 160, 175, 57, 175, 175, 175, 57, 57, 175, 72, 57, 33, 14, 57, 204, 33, 72, 30, 72}},
    {"greyClosing", BoundaryMode::mirror, {1, -1}, {175, 198, 175, 229, 175, 198, 223, 198, 223, 76, 204, 223, 233, 76, 127, 204, 223, 204, 127, 76}},
    {"whiteTopHat", BoundaryMode::mirror, {1, -1}, {66, 0, 0, 172, 229, 23, 38, 0, 213, 157, 0, 166, 200, 243, 70, 6, 0, 132, 0, 47}},
    {"blackTopHat", BoundaryMode::mirror, {1, -1}, {190, 38, 0, 0, 27, 0, 10, 141, 209, 0, 132, 0, 0, 75, 0, 250, 190, 0, 97, 213}},
    {"morphologicalGradient", BoundaryMode::mirror, {1, -1}, {184, 69, 0, 172, 161, 141, 157, 172, 215, 228, 200, 190, 200, 75, 203, 29, 200, 132, 97, 232}},
    {"correlate", BoundaryMode::mirror, {1, -1}, {138.0, 530.625, 517.875, 278.5, 40.0, 479.0, 386.125, 423.875, 768.125, 416.375, 493.75, 112.875, 223.25, 384.0, 410.625, 537.5, 521.125, 246.125, 658.125, 436.125}},
    {"convolve", BoundaryMode::mirror, {1, -1}, {138.0, 26.125, 28.375, -66.0, 40.0, 321.125, 393.75, 513.625, 624.125, 531.0, 378.25, -166.625, -54.625, 105.0, 95.25, 537.5, 236.625, 88.625, 106.625, 436.125}},
    {"correlateUint8", BoundaryMode::mirror, {1, -1}, {138, 18, 5, 22, 40, 223, 130, 167, 0, 160, 237, 112, 223, 128, 154, 25, 9, 246, 146, 180}},
    {"greyErosion", BoundaryMode::wrap, {1, -1}, {14, 76, 175, 57, 14, 1, 72, 57, 14, 1, 1, 119, 33, 1, 30, 30, 33, 160, 30, 119}},
    {"greyDilation", BoundaryMode::wrap, {1, -1}, {241, 229, 175, 241, 210, 198, 229, 229, 241, 241, 233, 223, 233, 198, 223, 233, 233, 204, 210, 223}},
    {"greyErosionValues", BoundaryMode::wrap, {1, -1}, {76, 144, 78, 57, 14, 10, 7, 50, 7, 1, 254, 123, 33, 169, 30, 26, 26, 121, 23, 55}},
    {"greyDilationValues", BoundaryMode::wrap, {1, -1}, {248, 232, 239, 244, 210, 205, 220, 229, 201, 241, 236, 230, 240, 76, 226, 223, 233, 247, 213, 126}},
    {"greyOpening", BoundaryMode::wrap, {1, -1}, {175, 160, 175, 119, 76, 175, 175, 57, 14, 76, 72, 119, 33, 1, 119, 160, 33, 160, 30, 119}},
    {"greyClosing", BoundaryMode::wrap, {1, -1}, {241, 198, 175, 229, 175, 198, 223, 198, 223, 198, 198, 223, 233, 198, 204, 210, 210, 204, 175, 175}},
    {"whiteTopHat", BoundaryMode::wrap, {1, -1}, {66, 0, 0, 110, 72, 23, 38, 0, 0, 0, 0, 104, 200, 0, 8, 50, 0, 44, 0, 0}},
    {"blackTopHat", BoundaryMode::wrap, {1, -1}, {0, 38, 0, 0, 27, 0, 10, 141, 209, 122, 126, 0, 0, 197, 77, 0, 177, 0, 145, 56}},
    {"morphologicalGradient", BoundaryMode::wrap, {1, -1}, {227, 153, 0, 184, 196, 197, 157, 172, 227, 240, 232, 104, 200, 197, 193, 203, 200, 44, 180, 104}},
    {"correlate", BoundaryMode::wrap, {1, -1}, {-58.0, 250.625, 517.875, 278.5, 40.0, -102.5, 125.625, 423.875, 768.125, 416.375, 115.75, 236.875, 223.25, 384.0, 410.625, 388.625, 575.25, 513.875, 502.625, 550.75}},
    {"convolve", BoundaryMode::wrap, {1, -1}, {253.5, 182.625, 148.75, 377.0, 185.875, 321.125, 393.75, 513.625, 740.125, 591.0, 378.25, -166.625, -54.625, 508.5, 586.25, 537.5, 236.625, 88.625, 338.625, 401.625}},
    {"correlateUint8", BoundaryMode::wrap, {1, -1}, {198, 250, 5, 22, 40, 154, 125, 167, 0, 160, 115, 236, 223, 128, 154, 132, 63, 1, 246, 38}},
};

// Builds the views, options and footprints for one case, picks the operation by its name and
// returns the result as 20 doubles. The name is compared with one string after another, and
// whatever matches none of them reaches the final convolve, so a new operation needs its own
// comparison before that line.
std::vector<double> run(const ScipyCase& c) {
  // The sizes are {5, 4}, not numpy's (4, 5), because the first dimension here is the one that
  // varies fastest in memory. Swapping them would keep the 20 pixels but change which ones are
  // neighbours.
  const ConstImageView image(kImage.data(), {5, 4});
  const ConstImageView mask(kMask.data(), {3, 2});
  // Has the same shape as the mask, so that each value belongs to the mask cell with the same
  // index.
  const ConstImageView structure(kStructure.data(), {3, 2});
  const ConstImageView weights(kWeights.data(), {3, 2});
  FilterOptions options;
  options.mode = c.mode;
  // Matters in constant mode, where it stands in for every cell outside the image. Pixel 0 of
  // greyErosion then sees 77, 77, 77 and 241 and yields 77. Changing it invalidates the constant
  // rows of kCases.
  options.cval = 77.0;
  // Flat means that the mask alone decides: erosion is the minimum and dilation the maximum of the
  // selected pixels, with nothing added or subtracted.
  const Footprint flat = Footprint::fromMask(mask, c.origin);
  // The same cells as the flat footprint, but each carries a value from kStructure that erosion
  // subtracts and dilation adds before pixels are compared.
  const Footprint nonFlat = Footprint::fromMaskAndValues(mask, structure, c.origin);
  // Takes its shape from the weights alone; kMask plays no part in correlate or convolve. The
  // origin is the same as for the other two footprints.
  const Footprint weighted = Footprint::fromWeights(weights, c.origin);
  // Reads the result through the pointer type that fits its element type. Only uint8 and float64
  // are expected: anything that is not uint8 is read as double, so an operation returning a third
  // type needs a branch of its own.
  auto asDoubles = [](const Image& image) {
    std::vector<double> values;
    // The bound is 5 * 4, the pixel count of the input, as each operation called here returns an
    // image of the input's size.
    for (std::size_t i = 0; i < 20; ++i)
      values.push_back(image.type() == ElementType::uint8
                           ? static_cast<double>(image.data<std::uint8_t>()[i])
                           : image.data<double>()[i]);
    return values;
  };
  const std::string& op = c.operation;
  // At pixel 6 in reflect mode with origin zero the mask selects 241 and 175 from the row above
  // and 198 and 213 from the pixel's own row, so the result is 175.
  if (op == "greyErosion") return asDoubles(greyErosion(image, flat, options));
  // Dilation mirrors the footprint about the pixel. At pixel 6 in reflect mode with origin zero it
  // selects 213 and 57 from the pixel's own row and 72 and 233 from the row below, giving 233.
  if (op == "greyDilation") return asDoubles(greyDilation(image, flat, options));
  // The flat case's four pixels less their structure values: at pixel 6 these are 237.5, 168, 78
  // and 213, so 78 wins. Differences below zero wrap: at pixel 0 in constant mode 77 - 120 = -43
  // counts as 213, and the result is 77 - 7 = 70 instead.
  if (op == "greyErosionValues") return asDoubles(greyErosion(image, nonFlat, options));
  // The structure values are mirrored together with the mask. At pixel 6 in reflect mode the sums
  // are 213 + 0, 57 + 120, 72 + 7 and 233 + 3.5, and the largest ends up as 236 once its fraction
  // is dropped.
  if (op == "greyDilationValues") return asDoubles(greyDilation(image, nonFlat, options));
  // Erosion followed by dilation, with the border rule applied in both passes. At pixel 6 in
  // reflect mode the second pass sees the eroded values 175, 57, 72 and 14 and returns 175. In
  // constant mode 77 enters again in the second pass, so pixel 9 opens to 77 although the image
  // holds 76 there.
  if (op == "greyOpening") return asDoubles(greyOpening(image, flat, options));
  // The two passes in the opposite order: dilation, then erosion. At pixel 6 in reflect mode the
  // erosion sees the dilated values 241, 229, 223 and 233, whose minimum is 223.
  if (op == "greyClosing") return asDoubles(greyClosing(image, flat, options));
  // The image minus its opening, in uint8. Pixel 0 in reflect mode gives 241 - 175 = 66. Where the
  // opening lies above the image the difference wraps: pixel 9 in constant mode gives 76 - 77 =
  // -1, stored as 255.
  if (op == "whiteTopHat") return asDoubles(whiteTopHat(image, flat, options));
  // The closing minus the image, also wrapping in uint8. Pixel 0 in reflect mode has a closing of
  // 198 under an image value of 241, so -43 becomes 213. Clamping at zero would break these rows.
  if (op == "blackTopHat") return asDoubles(blackTopHat(image, flat, options));
  // Dilation minus erosion with the same flat footprint; pixel 0 in reflect mode gives 241 - 160 =
  // 81.
  if (op == "morphologicalGradient") return asDoubles(morphologicalGradient(image, flat, options));
  // The sum is formed in full and only then narrowed: the fraction is dropped towards zero and the
  // rest taken modulo 256. So 517.875 becomes 517 and then 5, and -102.5 becomes -102 and then
  // 154; rounding down would have given 153.
  if (op == "correlateUint8") return asDoubles(correlate(image, weighted, ElementType::uint8, options));
  // A copy of the pixels as doubles, so that input and output of the last two operations are both
  // floating point and the sums keep their fractions and signs. The vector lives until run
  // returns, which keeps its pointer valid for both calls below.
  std::vector<double> asFloat(kImage.begin(), kImage.end());
  const ConstImageView floatImage(asFloat.data(), {5, 4});
  // The weights are applied as they lie, without mirroring. Pixel 6 in reflect mode is 241 * 0.5 -
  // 175 * 1.25 + 198 * 2 + 213 + 57 * 0.125 = 517.875.
  if (op == "correlate") return asDoubles(correlate(floatImage, weighted, ElementType::float64, options));
  // Convolution mirrors the weights, so the window covers the pixel's own row and the one below,
  // as in dilation. Pixel 6 in reflect mode is 198 * 0.125 + 213 + 57 * 2 - 72 * 1.25 + 233 * 0.5
  // = 378.25.
  return asDoubles(convolve(floatImage, weighted, ElementType::float64, options));
}

// Runs the whole table: twelve operations for each of the five modes and three origins, 180 cases
// in all.
TEST(ScipyCases, EveryOperationModeAndOriginGivesScipysImage) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case, and the
  // streamed name, mode and origin tell which row it was. The comparison is exact, element by
  // element; the mode is printed as its number.
  for (const ScipyCase& c : kCases)
    EXPECT_EQ(run(c), c.expected) << c.operation << ", mode " << static_cast<int>(c.mode)
                                  << ", origin (" << c.origin[0] << ", " << c.origin[1] << ")";
}

// Pins down when uint8 arithmetic wraps in a non-flat erosion or dilation. The expected numbers
// fit one rule: the first selected cell of the window keeps its full sum, fraction and overflow
// included, until the result is stored, while each later cell is reduced to uint8 before it is
// compared. Wrapping all the cells, or none, fails some of the lists below.
TEST(ScipyCases, OverflowingStructureValuesWrapAsScipysDo) {
  // numpy (2, 3) image and (2, 2) structure; scipy gives these in nearest mode.
  const std::vector<std::uint8_t> pixels = {250, 10, 3, 0, 200, 255};
  // Rows are 250 10 3 and 0 200 255, with values near both ends of the uint8 range so that small
  // structure values already overflow.
  const ConstImageView image(pixels.data(), {3, 2});
  // Selects all four cells of a 2 by 2 window. Without an origin argument, erosion looks at the
  // pixel with its left and upper neighbours, and dilation at the pixel with its right and lower
  // ones.
  const std::vector<std::uint8_t> ones = {1, 1, 1, 1};
  FilterOptions nearest;
  nearest.mode = BoundaryMode::nearest;
  // Copies the six uint8 pixels into ints, so that they compare directly with the plain int lists
  // below. It expects a uint8 image of at least six pixels.
  auto values = [](const Image& image) {
    return std::vector<int>(image.data<std::uint8_t>(), image.data<std::uint8_t>() + 6);
  };
  // Rows are 0 10 and 20 -30. The negative entry becomes the first cell once dilation mirrors the
  // structure, and the last one in erosion.
  const std::vector<double> signedStructure = {0, 10, 20, -30};
  const Footprint mixed = Footprint::fromMaskAndValues(ConstImageView(ones.data(), {2, 2}),
                                                       ConstImageView(signedStructure.data(), {2, 2}));
  // The fourth result shows the first cell staying unwrapped. Its sums are 0 - 30, 200 + 20, 0 +
  // 10 and 200 + 0; the -30 stays negative and 220 wins, whereas wrapped to 226 it would have been
  // the maximum.
  EXPECT_EQ(values(greyDilation(image, mixed, nearest)), (std::vector<int>{220, 255, 255, 220, 255, 255}));
  // At the first pixel nearest mode makes all four cells 250. Subtracting 0, 10, 20 and -30 gives
  // 250, 240, 230 and 280; the last wraps to 24 and so becomes the minimum.
  EXPECT_EQ(values(greyErosion(image, mixed, nearest)), (std::vector<int>{24, 0, 10, 30, 0, 10}));
  // Rows are 0 200 and 100 5, all positive, so that here sums overflow upwards only. After
  // mirroring, the 5 belongs to the first cell.
  const std::vector<double> large = {0, 200, 100, 5};
  const Footprint big = Footprint::fromMaskAndValues(ConstImageView(ones.data(), {2, 2}),
                                                     ConstImageView(large.data(), {2, 2}));
  // At the last pixel all four cells are 255. The first sum, 260, is kept whole and beats 355, 455
  // and 255, which count as 99, 199 and 255; storing 260 then yields 4. At the fourth pixel 200 +
  // 100 is a later cell, so it counts as 44 and the result is 200.
  EXPECT_EQ(values(greyDilation(image, big, nearest)), (std::vector<int>{255, 255, 255, 200, 255, 4}));
  // A window two cells wide and one high, so each row of the image is handled by itself.
  const std::vector<std::uint8_t> pair = {1, 1};
  const std::vector<double> fractions = {0.5, 0.7};
  const Footprint fractional = Footprint::fromMaskAndValues(ConstImageView(pair.data(), {2, 1}),
                                                            ConstImageView(fractions.data(), {2, 1}));
  // The winning sums lose their fractions when stored: 250 + 0.7 gives 250 at the first pixel, and
  // 255 + 0.7 gives 255 at the last, without spilling over to 256.
  EXPECT_EQ(values(greyDilation(image, fractional, nearest)), (std::vector<int>{250, 10, 3, 200, 255, 255}));
  // Separates a structure value truncated before the subtraction from a difference truncated after
  // it. The first pixel takes its result from the first cell, 250 - 0.5 = 249.5, stored as 249. At
  // the second pixel the later cell wins, and its 0.7 has already been cut to 0, leaving 10 rather
  // than 9. At the fifth, the first cell holds 0 - 0.5, which beats 200 and is stored as 0.
  EXPECT_EQ(values(greyErosion(image, fractional, nearest)), (std::vector<int>{249, 10, 3, 0, 0, 199}));
}

// Uses a cval that does not fit the image's uint8 type. The image is all zeros, so whatever is not
// zero in the output comes from cells outside the image.
TEST(ScipyCases, ConstantModeConvertsCvalForMorphologyButNotForSums) {
  const std::vector<std::uint8_t> zeros(9, 0);
  const ConstImageView image(zeros.data(), {3, 3});
  // An X: the four corners and the centre. It is symmetric, so the mirroring done by dilation
  // changes nothing here.
  const std::vector<std::uint8_t> corners = {1, 0, 1, 0, 1, 0, 1, 0, 1};
  FilterOptions options;
  options.mode = BoundaryMode::constant;
  options.cval = 300.0;  // 44 as uint8
  // The middle pixel's window lies wholly inside the image and gives 0. The window of each of the
  // other eight has at least two corners of the X outside, so cval is the maximum there. The
  // expected 44 is 300 - 256; clamping to the type's range would give 255.
  const Image dilated = greyDilation(image, Footprint::fromMask(ConstImageView(corners.data(), {3, 3})), options);
  EXPECT_EQ(std::vector<int>(dilated.data<std::uint8_t>(), dilated.data<std::uint8_t>() + 9),
            (std::vector<int>{44, 44, 44, 44, 0, 44, 44, 44, 44}));
  // With unit weights over a zero image, the sum is cval times the number of window cells that lie
  // outside.
  const std::vector<double> ones(9, 1.0);
  // A corner pixel has five window cells outside the image, an edge pixel three and the middle one
  // none. The uint8 output keeps the sums modulo 256: 5 * 300 = 1500 leaves 220, and 3 * 300 = 900
  // leaves 132.
  const Image summed = correlate(image, Footprint::fromWeights(ConstImageView(ones.data(), {3, 3})),
                                 ElementType::uint8, options);
  EXPECT_EQ(std::vector<int>(summed.data<std::uint8_t>(), summed.data<std::uint8_t>() + 9),
            (std::vector<int>{220, 132, 220, 132, 0, 132, 220, 132, 220}));
}

}  // namespace
}  // namespace zvneighborhood::ops
