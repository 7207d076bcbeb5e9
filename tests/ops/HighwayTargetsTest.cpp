// Every vector kernel on every instruction set compiled in and supported
// here (SSE4, AVX2, AVX-512, ...), not only the machine's best: each
// operation below, chosen so that together they reach every kernel body
// (flat and non-flat extremes, the grouped two-pass extreme, weighted sums
// into double and into float with and without weights, the sliding sums of
// 512-bit targets, the float widening, the line correlations' three term
// groupings, the fixed and the general selection
// networks, the transpositions of sixteen lines and the running means
// and extremes across them), gives on each target the bytes the scalar baseline gives.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/LineFilters.h"
#include "zvneighborhood/ops/Morphology.h"
#include "zvneighborhood/ops/RankFilters.h"
#include "zvneighborhood/ops/SeparableFilters.h"

namespace zvneighborhood::ops {
namespace {

// Wider than every unrolled vector loop of every target (8 chains of 8
// doubles on 512-bit targets), with a ragged end; more than the sixteen
// lines the line filters take at once along either dimension.
const std::vector<std::size_t> kSizes = {157, 19};

Image randomImage(ElementType type, std::uint32_t seed) {
  Image image(type, kSizes);
  std::mt19937 random(seed);
  const std::size_t count = kSizes[0] * kSizes[1];
  for (std::size_t i = 0; i < count; ++i) {
    const int value = static_cast<int>(random() % 256) - 128;
    switch (type) {
      case ElementType::uint8: image.data<std::uint8_t>()[i] = static_cast<std::uint8_t>(value); break;
      case ElementType::int16: image.data<std::int16_t>()[i] = static_cast<std::int16_t>(value * 200); break;
      case ElementType::uint16: image.data<std::uint16_t>()[i] = static_cast<std::uint16_t>(value * 300); break;
      case ElementType::int64: image.data<std::int64_t>()[i] = std::int64_t{value} * (std::int64_t{1} << 40); break;
      case ElementType::float32: image.data<float>()[i] = static_cast<float>(value) * 0.375f; break;
      default: image.data<double>()[i] = static_cast<double>(value) / 7; break;
    }
  }
  return image;
}

// A copy of a float image with every seventh pixel NaN, which the
// networks order last on a slower path of their own.
template <class T>
Image withNaN(const ConstImageView& image) {
  Image copy(image.type(), kSizes);
  const T* source = static_cast<const T*>(image.data());
  for (std::size_t i = 0; i < kSizes[0] * kSizes[1]; ++i)
    copy.data<T>()[i] = i % 7 == 3 ? std::numeric_limits<T>::quiet_NaN() : source[i];
  return copy;
}

// count offsets in [-reach, reach]^2, every one a neighbor at most once.
Neighborhood randomNeighborhood(std::size_t count, std::int64_t reach, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::set<Neighborhood::Offsets> chosen;
  Neighborhood neighborhood(2);
  while (chosen.size() < count) {
    const Neighborhood::Offsets offsets = {
        static_cast<std::int64_t>(random() % (2 * reach + 1)) - reach,
        static_cast<std::int64_t>(random() % (2 * reach + 1)) - reach};
    if (chosen.insert(offsets).second) neighborhood.addNeighbor(offsets);
  }
  return neighborhood;
}

Neighborhood box(std::int64_t width, std::int64_t height) {
  Neighborhood neighborhood(2);
  for (std::int64_t y = -(height / 2); y <= height / 2; ++y)
    for (std::int64_t x = -(width / 2); x <= width / 2; ++x) neighborhood.addNeighbor({x, y});
  return neighborhood;
}

struct Case {
  std::string name;
  ElementType inputType;
  ElementType outputType;
  std::function<void(const ConstImageView&, const ImageView&)> run;
};

std::vector<Case> cases() {
  const Footprint scattered(randomNeighborhood(13, 3, 1));
  std::vector<double> values(13);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) * 1.5 - 9;
  const Footprint nonFlat(randomNeighborhood(13, 3, 1), values);
  const Footprint box3(box(3, 3));
  const Footprint wide(box(9, 3));
  std::vector<double> weights(27);
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 0.25 * static_cast<double>(i) - 3;
  const Footprint weighted(box(9, 3), weights);
  const Footprint five(randomNeighborhood(5, 1, 2));
  const Footprint seven(randomNeighborhood(7, 2, 3));
  const Footprint box5(box(5, 5));
  const Footprint box9(box(9, 9));
  // Each grouping of a correlation's terms along a line.
  const std::vector<std::pair<std::string, std::vector<double>>> lineKernels = {
      {"plain", {0.5, -1.25, 2.0, 0.75}},
      {"symmetric", {0.25, 0.5, 1.0, 0.5, 0.25}},
      {"antisymmetric", {-0.5, -1.0, 0.0, 1.0, 0.5}}};
  FilterOptions constant;
  constant.mode = BoundaryMode::constant;
  constant.cval = 3;
  std::vector<Case> all;
  for (ElementType type : {ElementType::uint8, ElementType::int16, ElementType::int64,
                           ElementType::float32, ElementType::float64}) {
    const std::string typeName = elementTypeName(type);
    all.push_back({"dilation scattered " + typeName, type, type,
                   [=](auto in, auto out) { greyDilation(in, out, scattered, constant); }});
    all.push_back({"erosion grouped " + typeName, type, type,
                   [=](auto in, auto out) { greyErosion(in, out, box3); }});
    all.push_back({"erosion non-flat " + typeName, type, type,
                   [=](auto in, auto out) { greyErosion(in, out, nonFlat); }});
    all.push_back({"median 5 " + typeName, type, type,
                   [=](auto in, auto out) { medianFilter(in, out, five); }});
    all.push_back({"median 3 x 3 " + typeName, type, type,
                   [=](auto in, auto out) { medianFilter(in, out, box3); }});
    all.push_back({"median 5 x 5 " + typeName, type, type,
                   [=](auto in, auto out) { medianFilter(in, out, box5); }});
    all.push_back({"median 9 x 9 " + typeName, type, type,
                   [=](auto in, auto out) { medianFilter(in, out, box9); }});
    all.push_back({"rank 2 of 7 " + typeName, type, type,
                   [=](auto in, auto out) { rankFilter(in, out, seven, 2); }});
    if (type == ElementType::float32) {
      all.push_back({"median 3 x 3 over NaN float32", type, type, [=](auto in, auto out) {
                       medianFilter(withNaN<float>(in).view(), out, box3);
                     }});
    }
    if (type == ElementType::float64) {
      all.push_back({"rank 2 of 7 over NaN float64", type, type, [=](auto in, auto out) {
                       rankFilter(withNaN<double>(in).view(), out, seven, 2);
                     }});
    }
    for (ElementType out : {ElementType::float32, ElementType::float64}) {
      const std::string outName = elementTypeName(out);
      all.push_back({"sum of a 9 x 3 box " + typeName + " to " + outName, type, out,
                     [=](auto in, auto result) { correlate(in, result, wide); }});
      all.push_back({"weighted 9 x 3 " + typeName + " to " + outName, type, out,
                     [=](auto in, auto result) { correlate(in, result, weighted, constant); }});
      all.push_back({"weighted scattered " + typeName + " to " + outName, type, out,
                     [=](auto in, auto result) { correlate(in, result, nonFlat); }});
      for (const auto& [kernel, lineWeights] : lineKernels)
        for (std::size_t dimension : {0, 1})
          all.push_back({"line " + kernel + " along " + std::to_string(dimension) + " " +
                             typeName + " to " + outName,
                         type, out, [=, w = lineWeights](auto in, auto result) {
                           correlate1d(in, result, w, dimension, 0, constant);
                         }});
    }
  }
  // Sixteen lines at a time in vector lanes, transposed along dimension 0.
  for (std::size_t dimension : {0, 1}) {
    const std::string along = " along " + std::to_string(dimension);
    all.push_back({"box mean of 7" + along, ElementType::float32, ElementType::float32,
                   [=](auto in, auto out) {
                     uniformFilter1d(in, out, 7, dimension, 1, constant);
                   }});
    for (ElementType type : {ElementType::uint8, ElementType::uint16, ElementType::int16,
                             ElementType::int64, ElementType::float32, ElementType::float64}) {
      const std::string typeName = elementTypeName(type);
      all.push_back({"maximum of 70" + along + " " + typeName, type, type, [=](auto in, auto out) {
                       maximumFilter1d(in, out, 70, dimension, -3, constant);
                     }});
      all.push_back({"minimum of 6" + along + " " + typeName, type, type,
                     [=](auto in, auto out) { minimumFilter1d(in, out, 6, dimension, 0, {}); }});
    }
    all.push_back({"maximum and minimum of 9 over NaN" + along, ElementType::float32,
                   ElementType::float32, [=](auto in, auto out) {
                     const Image maxima = maximumFilter1d(withNaN<float>(in).view(), 9, dimension);
                     minimumFilter1d(withNaN<float>(maxima.view()).view(), out, 9, dimension, 0, {});
                   }});
  }
  return all;
}

std::vector<unsigned char> bytesOf(const Image& image) {
  const std::size_t size = kSizes[0] * kSizes[1] * elementSize(image.type());
  const auto* first = image.data<unsigned char>();
  return std::vector<unsigned char>(first, first + size);
}

TEST(HighwayTargets, EveryTargetGivesTheBaselinesBytes) {
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  std::uint32_t seed = 0;
  for (const Case& c : cases()) {
    const Image input = randomImage(c.inputType, ++seed);
    std::vector<unsigned char> baseline;
    // Highway lists its targets best first: the last is the baseline.
    for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
      SCOPED_TRACE(c.name + " on " + hwy::TargetName(*target));
      hwy::SetSupportedTargetsForTest(*target);
      Image output(c.outputType, kSizes);
      c.run(input.view(), output.view());
      if (baseline.empty())
        baseline = bytesOf(output);
      else
        EXPECT_EQ(bytesOf(output), baseline);
    }
    hwy::SetSupportedTargetsForTest(0);
  }
}

TEST(HighwayTargets, MoreThanTheBestTargetIsCompiledAndSupported) {
  // Every x86-64 machine runs SSE4 or better beside its best; a build that
  // compiles a single target (the fuzz builds) has nothing more to compare.
  for (std::int64_t target : hwy::SupportedAndGeneratedTargets())
    std::printf("Highway target %s\n", hwy::TargetName(target));
#if HWY_ARCH_X86 && !defined(HWY_COMPILE_ONLY_STATIC)
  EXPECT_GE(hwy::SupportedAndGeneratedTargets().size(), 2u);
#endif
}

}  // namespace
}  // namespace zvneighborhood::ops
