// Distance transforms against brute force (every pixel against every
// background pixel) on random images of 1 to 4 dimensions, sizes 0 to 7,
// unit and random spacings, with the tie rules the header states; the
// chamfer passes against a model of the two raster passes; every thread
// count the same; the arguments refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <hwy/targets.h>

#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

using Random = std::mt19937_64;

// Checks the Euclidean, chamfer and brute-force transforms against slow models worked out on
// subscripts, then the arguments they refuse. The random tests seed a generator per iteration,
// draw a case, run a transform into plain vectors through views and compare pixel by pixel.
// Euclidean results are held against a search over the background, chamfer ones against two raster
// passes; the brute-force test has its own search, because its ties go the other way. Pixels are
// in linear order with dimension 0 fastest, and features add a last dimension, so subscript k for
// pixel p is at p + k * numPixels.
std::size_t below(Random& random, std::size_t n) {
  // n must be at least 1, since 0 - 1 would wrap to the largest size_t.
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// Peels off one subscript per dimension: p = 7 in sizes {3, 4} gives 7 % 3 = 1, then 7 / 3 = 2 and
// 2 % 4 = 2, so {1, 2}. A size of 0 would divide by zero, so p has to be a pixel that exists.
std::vector<std::size_t> subscriptsOf(std::size_t p, const std::vector<std::size_t>& sizes) {
  std::vector<std::size_t> at(sizes.size());
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    at[k] = p % sizes[k];
    p /= sizes[k];
  }
  return at;
}

struct Nearest {
  double distance = std::numeric_limits<double>::infinity();
  std::vector<std::int64_t> feature;  // -1s where there is no background
};

// The nearest background pixel by brute force: exact squared distances for
// unit spacing, the squares summed from the last dimension to the first in
// double otherwise; of equal ones the smallest subscripts from dimension 0.
Nearest bruteForce(const std::vector<std::uint8_t>& image, const std::vector<std::size_t>& sizes,
                   const std::vector<double>& spacing, std::size_t p) {
  const std::vector<std::size_t> at = subscriptsOf(p, sizes);
  Nearest nearest;
  nearest.feature.assign(sizes.size(), -1);
  // The first background pixel has a finite sum and beats infinity outright, so the tie rule below
  // never meets the -1s.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t b = 0; b < image.size(); ++b) {
    if (image[b] != 0) continue;
    const std::vector<std::size_t> there = subscriptsOf(b, sizes);
    double sum = 0;
    // With fractional spacings the rounding depends on the order of summation; with unit spacing
    // the sums are whole numbers and exact.
    for (std::size_t k = sizes.size(); k-- > 0;) {
      // Subscripts are unsigned and are made signed before subtracting, so that 1 - 3 gives -2 and
      // does not wrap.
      const double d = static_cast<double>(static_cast<std::int64_t>(there[k]) -
                                           static_cast<std::int64_t>(at[k])) *
                       (spacing.empty() ? 1.0 : spacing[k]);
      sum += d * d;
    }
    bool better = sum < best;
    // The first dimension in which the tied pixels differ decides. For pixel (1, 1) in sizes {3,
    // 3} the scan meets background (1, 0) first and (0, 1) later, both at squared distance 1; 0 <
    // 1 in dimension 0, so (0, 1) replaces it although it is later in linear order.
    if (sum == best) {
      for (std::size_t k = 0; k < sizes.size(); ++k) {
        if (static_cast<std::int64_t>(there[k]) == nearest.feature[k]) continue;
        better = static_cast<std::int64_t>(there[k]) < nearest.feature[k];
        break;
      }
    }
    if (!better) continue;
    best = sum;
    for (std::size_t k = 0; k < sizes.size(); ++k) nearest.feature[k] = static_cast<std::int64_t>(there[k]);
  }
  nearest.distance = std::sqrt(best);
  return nearest;
}

// numPixels starts at 1 as the seed of a product over sizes; a single size of 0 makes it 0 and
// leaves image empty.
struct RandomCase {
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> image;
  std::size_t numPixels = 1;
};

// Draws in a fixed order, so the seed alone rebuilds a case. Four dimensions of at most 7 give no
// more than 2401 pixels, which keeps the models' pixel-by-background loops affordable.
RandomCase randomCase(Random& random) {
  RandomCase c;
  const std::size_t numDims = 1 + below(random, 4);
  for (std::size_t k = 0; k < numDims; ++k) {
    c.sizes.push_back(below(random, 8));
    c.numPixels *= c.sizes.back();
  }
  // One share per image, so cases run from mostly background to hardly any. Foreground takes the
  // values 1 to 3, because a pixel counts as foreground when it is nonzero, not when it is 1.
  const double foreground = std::uniform_real_distribution<double>(0.3, 1.0)(random);
  for (std::size_t p = 0; p < c.numPixels; ++p)
    c.image.push_back(std::bernoulli_distribution(foreground)(random) ? 1 + below(random, 3) : 0);
  return c;
}

std::vector<double> randomSpacing(Random& random, std::size_t numDims) {
  std::vector<double> spacing;
  for (std::size_t k = 0; k < numDims; ++k)
    spacing.push_back(std::uniform_real_distribution<double>(0.2, 3.0)(random));
  return spacing;
}

// Gives text such as "seed 5, sizes 3 4" for failure messages, enough to run the case again alone.
std::string describe(const RandomCase& c, unsigned seed) {
  std::string text = "seed " + std::to_string(seed) + ", sizes";
  for (const std::size_t size : c.sizes) text += " " + std::to_string(size);
  return text;
}

TEST(EuclideanDistance, MatchesBruteForceWithItsTieRule) {
  for (unsigned seed = 0; seed < 400; ++seed) {
    Random random(seed);
    const RandomCase c = randomCase(random);
    const std::size_t numDims = c.sizes.size();
    // seed % 3 sets spacing and threads together: 0 is unit spacing on 1 thread, 1 random spacing
    // on 2, and 2 unit spacing on 3. An empty vector stands for unit spacing.
    const std::vector<double> spacing = seed % 3 == 1 ? randomSpacing(random, numDims) : std::vector<double>{};
    // Sizes {3, 2} give features of {3, 2, 2}, where dimension 1 of pixel 4 is at 4 + 1 * 6 = 10.
    std::vector<std::size_t> featureSizes = c.sizes;
    featureSizes.push_back(numDims);
    std::vector<double> distances(c.numPixels);
    std::vector<std::int32_t> features(c.numPixels * numDims);
    const ImageView distanceView(distances.data(), c.sizes);
    const ImageView featureView(features.data(), featureSizes);
    DistanceOptions options;
    options.threads = 1 + seed % 3;
    euclideanDistanceTransform(ConstImageView(c.image.data(), c.sizes), spacing, &distanceView,
                               &featureView, options);
    for (std::size_t p = 0; p < c.numPixels; ++p) {
      const Nearest expected = bruteForce(c.image, c.sizes, spacing, p);
      SCOPED_TRACE(describe(c, seed) + ", pixel " + std::to_string(p));
      // Squared distances are whole numbers here, so distances must match exactly and ties are
      // real ones that the features can be checked on. Under random spacing only the distances are
      // compared.
      if (spacing.empty()) {
        ASSERT_EQ(distances[p], expected.distance);
        for (std::size_t k = 0; k < numDims; ++k)
          ASSERT_EQ(features[p + k * c.numPixels], expected.feature[k]) << "dimension " << k;
      } else if (std::isinf(expected.distance)) {
        // Infinity is matched separately, because the difference of two infinities is NaN and a
        // tolerance relative to infinity bounds nothing.
        ASSERT_EQ(distances[p], expected.distance);
      } else {
        // Rounding may tell apart ties that exact arithmetic would not.
        ASSERT_NEAR(distances[p], expected.distance, 1e-12 * expected.distance);
      }
    }
  }
}

TEST(EuclideanDistance, LinesLongerThanVectorsMatchBruteForce) {
  // Background from dense to all but absent: few and many sites within
  // reach of each vector of pixels, and runs long enough for the envelope;
  // slices across the last dimension enough for each of the workers to
  // carry some through the later passes, and too few.
  const struct {
    std::vector<std::size_t> sizes;
    double background;
    unsigned threads;
  } cases[] = {{{150, 9}, 0.5, 1},   {{150, 9}, 0.1, 2},     {{150, 9}, 0.01, 1},
               {{150, 9}, 0.002, 3}, {{70, 6, 4}, 0.05, 1},  {{130, 1, 3}, 0.004, 2},
               {{9, 150}, 0.02, 2},  {{40, 7, 24}, 0.03, 3}, {{12, 5, 9, 17}, 0.01, 2}};
  // One generator runs through all the cases, so inserting or reordering one changes the images of
  // those after it.
  Random random(23);
  for (const auto& c : cases) {
    std::size_t numPixels = 1;
    for (const std::size_t size : c.sizes) numPixels *= size;
    std::vector<std::uint8_t> image(numPixels);
    for (std::uint8_t& pixel : image) pixel = !std::bernoulli_distribution(c.background)(random);
    // Makes sure of one background pixel: {130, 1, 3} has 390 pixels and at 0.004 expects fewer
    // than two, so a draw could leave none.
    image[below(random, numPixels)] = 0;
    const std::size_t numDims = c.sizes.size();
    std::vector<std::size_t> featureSizes = c.sizes;
    featureSizes.push_back(numDims);
    std::vector<double> distances(numPixels);
    std::vector<std::int64_t> features(numPixels * numDims);
    const ImageView distanceView(distances.data(), c.sizes);
    const ImageView featureView(features.data(), featureSizes);
    DistanceOptions options;
    options.threads = c.threads;
    euclideanDistanceTransform(ConstImageView(image.data(), c.sizes), {}, &distanceView, &featureView, options);
    // The same image without features, since asking for them must not change a distance.
    std::vector<double> alone(numPixels);
    const ImageView aloneView(alone.data(), c.sizes);
    euclideanDistanceTransform(ConstImageView(image.data(), c.sizes), {}, &aloneView, nullptr, options);
    for (std::size_t p = 0; p < numPixels; ++p) {
      const Nearest expected = bruteForce(image, c.sizes, {}, p);
      SCOPED_TRACE("background " + std::to_string(c.background) + ", pixel " + std::to_string(p));
      ASSERT_EQ(distances[p], expected.distance);
      ASSERT_EQ(alone[p], expected.distance);
      for (std::size_t k = 0; k < numDims; ++k)
        ASSERT_EQ(features[p + k * numPixels], expected.feature[k]) << "dimension " << k;
    }
  }
}

// The run with both outputs and default options is the reference. The later runs ask for one
// output at a time on other thread counts and must equal it element by element, so neither the
// split of the work nor the choice of outputs may show in the result.
TEST(EuclideanDistance, EitherOutputAloneAndEveryThreadCountAgree) {
  Random random(7);
  std::vector<std::size_t> sizes = {37, 21, 9};
  std::vector<std::uint8_t> image(37 * 21 * 9);
  for (auto& v : image) v = std::bernoulli_distribution(0.97)(random);
  const ConstImageView input(image.data(), sizes);
  std::vector<double> both(image.size());
  std::vector<std::int64_t> features(image.size() * 3);
  const ImageView bothView(both.data(), sizes);
  const ImageView featureView(features.data(), {37, 21, 9, 3});
  euclideanDistanceTransform(input, {}, &bothView, &featureView);
  for (unsigned threads : {0u, 2u, 5u}) {
    DistanceOptions options;
    options.threads = threads;
    std::vector<double> alone(image.size());
    std::vector<std::int64_t> featuresAlone(image.size() * 3);
    const ImageView aloneView(alone.data(), sizes);
    const ImageView featuresAloneView(featuresAlone.data(), {37, 21, 9, 3});
    euclideanDistanceTransform(input, {}, &aloneView, nullptr, options);
    euclideanDistanceTransform(input, {}, nullptr, &featuresAloneView, options);
    EXPECT_EQ(alone, both) << threads << " threads";
    EXPECT_EQ(featuresAlone, features) << threads << " threads";
  }
}

TEST(EuclideanDistance, LongLinesStayExact) {
  // 2^21 pixels along dimension 0: the envelope's takeover points are
  // fractions with numerators near 2^43.
  const std::size_t length = std::size_t{1} << 21;
  std::vector<std::uint8_t> image(length, 1);
  // Background lies at both ends and at 2097152 / 3 = 699050, which leaves a widest gap of 1398101
  // pixels.
  image.front() = image.back() = 0;
  image[length / 3] = 0;
  std::vector<double> distances(length);
  const ImageView distanceView(distances.data(), {length, 1});
  euclideanDistanceTransform(ConstImageView(image.data(), {length, 1}), {}, &distanceView, nullptr);
  for (std::size_t x = 0; x < length; x += 997) {
    const std::size_t third = length / 3;
    // On a single line the distance is the least of three gaps. At x = 997000 they are 997000,
    // 1100151 and 297950, so 297950 is expected; its square is far below 2^53, so the double has
    // to match exactly.
    const std::size_t nearest =
        std::min({x, length - 1 - x, x > third ? x - third : third - x});
    ASSERT_EQ(distances[x], static_cast<double>(nearest)) << x;
  }
}

TEST(EuclideanDistance, NoBackgroundGivesInfinityAndNoFeature) {
  const std::vector<std::uint8_t> image(6, 1);
  std::vector<double> distances(6);
  // The 7s here and the zeros in distances are wrong answers, so the test passes only if the
  // transform writes every element.
  std::vector<std::int32_t> features(12, 7);
  const ImageView distanceView(distances.data(), {3, 2});
  const ImageView featureView(features.data(), {3, 2, 2});
  euclideanDistanceTransform(ConstImageView(image.data(), {3, 2}), {}, &distanceView, &featureView);
  for (const double d : distances) EXPECT_EQ(d, std::numeric_limits<double>::infinity());
  for (const std::int32_t f : features) EXPECT_EQ(f, -1);
}

TEST(DistanceTransforms, RefuseBadArguments) {
  const std::vector<std::uint8_t> image(6, 1);
  const ConstImageView input(image.data(), {3, 2});
  std::vector<double> distances(6);
  std::vector<float> wrongType(6);
  std::vector<std::int32_t> features(12);
  std::vector<std::int16_t> narrowFeatures(12);
  const ImageView distanceView(distances.data(), {3, 2});
  const ImageView wrongTypeView(wrongType.data(), {3, 2});
  // The same six elements with the sizes swapped: the shape has to be compared, not the pixel
  // count.
  const ImageView wrongSizes(distances.data(), {2, 3});
  const ImageView featureView(features.data(), {3, 2, 2});
  const ImageView featuresWrongRank(features.data(), {3, 2, 1, 2});
  const ImageView narrowView(narrowFeatures.data(), {3, 2, 2});
  const ImageView overInput(const_cast<std::uint8_t*>(image.data()), {3, 2});
  // Each row goes wrong in one way: no output, a distance type other than float64, swapped sizes,
  // features of the wrong rank, features of too narrow a type, then a sampling that is too short,
  // zero, negative, NaN or infinite.
  const struct {
    std::vector<double> sampling;
    const ImageView* distances;
    const ImageView* features;
  } cases[] = {
      {{}, nullptr, nullptr},
      {{}, &wrongTypeView, nullptr},
      {{}, &wrongSizes, nullptr},
      {{}, nullptr, &featuresWrongRank},
      {{}, nullptr, &narrowView},
      {{1.0}, &distanceView, nullptr},
      {{1.0, 0.0}, &distanceView, nullptr},
      {{1.0, -2.0}, &distanceView, nullptr},
      {{1.0, std::nan("")}, &distanceView, nullptr},
      {{1.0, std::numeric_limits<double>::infinity()}, &distanceView, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_THROW(euclideanDistanceTransform(input, c.sampling, c.distances, c.features),
                 std::invalid_argument);
  std::vector<std::uint8_t> writable(6, 1);
  const ImageView aliased(reinterpret_cast<std::int32_t*>(writable.data()), {1, 1, 2});
  EXPECT_THROW(euclideanDistanceTransform(ConstImageView(writable.data(), {1, 1}), {}, nullptr, &aliased),
               std::invalid_argument);
  // full has the image's two dimensions and line only one, which is what gets line refused below.
  const Footprint full(Neighborhood::defaultConnectivityNeighborhood(2));
  const Footprint line(Neighborhood::defaultConnectivityNeighborhood(1));
  std::vector<std::int32_t> chamfer(6);
  const ImageView chamferView(chamfer.data(), {3, 2});
  EXPECT_THROW(chamferDistanceTransform(input, line, &chamferView, nullptr), std::invalid_argument);
  EXPECT_THROW(chamferDistanceTransform(input, full, &distanceView, nullptr), std::invalid_argument);
  // The accepted call shows that the two refusals before it come from the changed argument and not
  // from the rest of the set-up.
  EXPECT_NO_THROW(chamferDistanceTransform(input, full, &chamferView, &featureView));
  // The brute force: the metric's distance type, the sampling rule.
  EXPECT_THROW(bruteForceDistanceTransform(input, DistanceMetric::taxicab, {}, &distanceView, nullptr),
               std::invalid_argument);
  EXPECT_THROW(bruteForceDistanceTransform(input, DistanceMetric::euclidean, {1.0, 0.0}, &distanceView, nullptr),
               std::invalid_argument);
  // With both outputs null there is nothing to compute, and the call throws rather than returning
  // quietly.
  EXPECT_THROW(bruteForceDistanceTransform(input, DistanceMetric::euclidean, {}, nullptr, nullptr),
               std::invalid_argument);
  // One pass: float64 squares, a dimension of the image, a usable spacing.
  EXPECT_THROW(euclideanDistancePass(&input, 2, 1.0, distanceView, nullptr, false), std::invalid_argument);
  EXPECT_THROW(euclideanDistancePass(&input, 0, 0.0, distanceView, nullptr, false), std::invalid_argument);
  EXPECT_THROW(euclideanDistancePass(nullptr, 0, 1.0, wrongTypeView, nullptr, false), std::invalid_argument);
  EXPECT_THROW(euclideanDistancePass(&input, 0, 1.0, wrongSizes, nullptr, false), std::invalid_argument);
  EXPECT_THROW(euclideanDistancePass(nullptr, 0, 1.0, distanceView, &featuresWrongRank, false),
               std::invalid_argument);
  // A chamfer pass: int32 distances, a dimension, a metric that separates.
  EXPECT_THROW(chamferDistancePass(&input, 0, full, distanceView), std::invalid_argument);
  // Dimensions count from 0, so 2 is one past the last of this image.
  EXPECT_THROW(chamferDistancePass(&input, 2, full, chamferView), std::invalid_argument);
  EXPECT_THROW(chamferDistancePass(&input, 0, line, chamferView), std::invalid_argument);
  // A lone {1, 1} is neither the set of axis neighbors nor the whole cube, so it cannot be split
  // into one pass per dimension.
  Neighborhood diagonal(2);
  diagonal.addNeighbor({1, 1});
  EXPECT_THROW(chamferDistancePass(&input, 0, Footprint(diagonal), chamferView), std::invalid_argument);
  EXPECT_NO_THROW(chamferDistancePass(&input, 0, full, chamferView));
}

// The two raster passes as plainly as they can be written, on subscripts.
void chamferModel(const std::vector<std::uint8_t>& image, const std::vector<std::size_t>& sizes,
                  const std::vector<Neighborhood::Offsets>& half, std::vector<std::int32_t>& distance,
                  std::vector<std::int64_t>& feature) {
  const std::size_t numPixels = image.size();
  // -1 marks a pixel not reached yet, in distance and feature alike. It stays in the result where
  // no pass reaches the pixel, for instance in foreground under an empty half.
  distance.assign(numPixels, -1);
  feature.assign(numPixels, -1);
  for (std::size_t p = 0; p < numPixels; ++p)
    if (image[p] == 0) {
      distance[p] = 0;
      feature[p] = static_cast<std::int64_t>(p);
    }
  // The second pass walks backwards with the offsets negated, so one half of the metric serves
  // both. For the image 0 1 1 1 0 and a half of {-1}, the forward pass gives 0 1 2 3 0; the
  // backward pass looks at +1, lowers pixel 3 to 1 and ends with 0 1 2 1 0.
  for (const int sign : {1, -1}) {
    for (std::size_t step = 0; step < numPixels; ++step) {
      const std::size_t p = sign > 0 ? step : numPixels - 1 - step;
      if (distance[p] == 0) continue;
      const std::vector<std::size_t> at = subscriptsOf(p, sizes);
      std::int32_t best = distance[p];
      // Stays -1 unless a neighbor improves the pixel in this pass, in which case the feature
      // found before is replaced.
      std::int64_t from = -1;
      for (const Neighborhood::Offsets& offsets : half) {
        std::size_t n = 0;
        std::size_t stride = 1;
        bool inside = true;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
          const std::int64_t there = static_cast<std::int64_t>(at[k]) + sign * offsets[k];
          inside = inside && there >= 0 && there < static_cast<std::int64_t>(sizes[k]);
          // A negative subscript wraps in this cast, which unsigned arithmetic allows; n is then
          // wrong but goes unused, because inside is already false.
          n += static_cast<std::size_t>(there) * stride;
          stride *= sizes[k];
        }
        if (!inside || distance[n] < 0) continue;
        // Strictly less, so the earliest offset wins a tie and the backward pass leaves an equal
        // forward result alone. A pixel still at -1 cannot win by the first test and takes its
        // first reached neighbor through the second.
        if (distance[n] + 1 < best || best < 0) {
          best = distance[n] + 1;
          from = static_cast<std::int64_t>(n);
        }
      }
      // Written in place, so pixels later in the same pass build on it; that is how a distance
      // travels along a whole line in one pass.
      distance[p] = best;
      // The neighbor had a distance of 0 or more, so its feature is already set.
      if (from >= 0) feature[p] = feature[from];
    }
  }
}

// The raster-pass model under the metric's neighbors before its centre.
void chamferModelOf(const RandomCase& c, const Neighborhood& metric, std::vector<std::int32_t>& distance,
                    std::vector<std::int64_t>& feature) {
  Neighborhood half = metric;
  half.removeLeadingNeighbors();
  half.removeNeighborAtOrigin();
  chamferModel(c.image, c.sizes, half.getNeighbors(), distance, feature);
}

TEST(ChamferDistance, MatchesTheRasterPassModelForRandomMetrics) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    Random random(seed);
    const RandomCase c = randomCase(random);
    const std::size_t numDims = c.sizes.size();
    Neighborhood metric = Neighborhood::defaultConnectivityNeighborhood(numDims);
    // Each neighbor is dropped with a chance of 1 in 3. The metrics left may be lopsided or empty,
    // so the expected distances come from the model and not from a formula.
    std::vector<std::size_t> drop;
    for (std::size_t j = 0; j < metric.getNumNeighbors(); ++j)
      if (below(random, 3) == 0) drop.push_back(j);
    metric.deleteNeighbors(drop);
    const Footprint footprint(metric);
    std::vector<std::int32_t> expected;
    std::vector<std::int64_t> expectedFeature;
    chamferModelOf(c, metric, expected, expectedFeature);
    std::vector<std::size_t> featureSizes = c.sizes;
    featureSizes.push_back(numDims);
    std::vector<std::int32_t> distances(c.numPixels);
    std::vector<std::int64_t> features(c.numPixels * numDims);
    const ImageView distanceView(distances.data(), c.sizes);
    const ImageView featureView(features.data(), featureSizes);
    chamferDistanceTransform(ConstImageView(c.image.data(), c.sizes), footprint, &distanceView,
                             &featureView);
    SCOPED_TRACE(describe(c, seed));
    ASSERT_EQ(distances, expected);
    for (std::size_t p = 0; p < c.numPixels; ++p) {
      // An empty vector stands for no feature. It cannot be mistaken for a real one, as randomCase
      // draws at least one dimension.
      const std::vector<std::size_t> at =
          expectedFeature[p] < 0 ? std::vector<std::size_t>()
                                 : subscriptsOf(static_cast<std::size_t>(expectedFeature[p]), c.sizes);
      for (std::size_t k = 0; k < numDims; ++k)
        ASSERT_EQ(features[p + k * c.numPixels], at.empty() ? -1 : static_cast<std::int64_t>(at[k]))
            << "pixel " << p << ", dimension " << k;
    }
  }
}


// Without features the axis metric and the cube take separable sweeps: the
// raster passes' distances, into contiguous distances and into strided
// ones, with the centre in the metric or not.
TEST(ChamferDistance, SeparableMetricsSweepsGiveTheRasterPassesDistances) {
  for (unsigned seed = 0; seed < 600; ++seed) {
    Random random(seed);
    const RandomCase c = randomCase(random);
    const std::size_t numDims = c.sizes.size();
    // seed % 4 runs through the combinations: 0 is the axis metric with the centre, 1 the cube
    // with it, 2 the axis metric without and 3 the cube without.
    const bool cube = seed % 2 == 1;
    const bool centre = seed % 4 < 2;
    Neighborhood metric(numDims);
    if (centre) metric.addNeighbor(Neighborhood::Offsets(numDims, 0));
    // Counts through all offsets of -1, 0 and 1 like an odometer, dimension 0 fastest: {1, -1} is
    // followed by {-1, 0}. After the offset of all 1s every digit wraps, k reaches numDims and the
    // loop ends.
    Neighborhood::Offsets offsets(numDims, -1);
    for (bool more = true; more;) {
      const auto nonzero = std::count_if(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; });
      // The zero offset is skipped here, as centre alone decides on it. In two dimensions the cube
      // gets 8 neighbors and the axis metric 4.
      if (nonzero > 0 && (cube || nonzero == 1)) metric.addNeighbor(offsets);
      std::size_t k = 0;
      while (k < numDims && offsets[k] == 1) offsets[k++] = -1;
      more = k < numDims;
      if (more) ++offsets[k];
    }
    std::vector<std::int32_t> expected;
    std::vector<std::int64_t> unused;
    chamferModelOf(c, metric, expected, unused);
    std::vector<std::int32_t> contiguous(c.numPixels);
    std::vector<std::int32_t> strided(2 * c.numPixels);
    std::vector<std::ptrdiff_t> strides;
    // Starting at 2 doubles every stride: sizes {3, 4} give {2, 6}, so pixel 7 at (1, 2) is
    // element 2 + 12 = 14, which is 2 * 7.
    std::ptrdiff_t stride = 2;
    for (const std::size_t size : c.sizes) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    const ImageView contiguousView(contiguous.data(), c.sizes);
    const ImageView stridedView(strided.data(), ElementType::int32, c.sizes, strides);
    const ConstImageView input(c.image.data(), c.sizes);
    chamferDistanceTransform(input, Footprint(metric), &contiguousView, nullptr);
    chamferDistanceTransform(input, Footprint(metric), &stridedView, nullptr);
    SCOPED_TRACE(describe(c, seed));
    ASSERT_EQ(contiguous, expected);
    for (std::size_t p = 0; p < c.numPixels; ++p) ASSERT_EQ(strided[2 * p], expected[p]);
    // One pass per dimension in a random order, the later ones in strided
    // distances, on 1 to 3 threads.
    std::vector<std::size_t> order(numDims);
    for (std::size_t k = 0; k < numDims; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), random);
    DistanceOptions options;
    options.threads = 1 + seed % 3;
    // Wipes the whole transform's results, so that passes which wrote nothing could not succeed on
    // them.
    std::fill(strided.begin(), strided.end(), 7);
    // Only the first pass is given the image; the others get null and carry on from the distances
    // it left, so it has to come before them. Which dimension goes first must not matter.
    chamferDistancePass(&input, order[0], Footprint(metric), stridedView, options);
    for (std::size_t k = 1; k < numDims; ++k)
      chamferDistancePass(nullptr, order[k], Footprint(metric), stridedView, options);
    for (std::size_t p = 0; p < c.numPixels; ++p) ASSERT_EQ(strided[2 * p], expected[p]) << "by passes";
  }
}

// The brute-force transform's rule: the distance under the metric, in the
// Euclidean metric's order of summation, and of equal ones the background
// pixel last in linear order.
TEST(BruteForceDistance, EveryMetricFindsTheLastOfTheNearestInLinearOrder) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    Random random(seed);
    const RandomCase c = randomCase(random);
    const std::size_t numDims = c.sizes.size();
    // The remainders by 3 and by 2 are independent, so any six seeds in a row try each metric with
    // unit and with random spacing.
    const auto metric = static_cast<DistanceMetric>(seed % 3);
    const bool euclidean = metric == DistanceMetric::euclidean;
    const std::vector<double> spacing = seed % 2 == 1 ? randomSpacing(random, numDims) : std::vector<double>{};
    std::vector<std::size_t> featureSizes = c.sizes;
    featureSizes.push_back(numDims);
    std::vector<double> real(c.numPixels);
    std::vector<std::uint32_t> whole(c.numPixels);
    std::vector<std::int64_t> features(c.numPixels * numDims);
    const ImageView distanceView = euclidean ? ImageView(real.data(), c.sizes) : ImageView(whole.data(), c.sizes);
    const ImageView featureView(features.data(), featureSizes);
    DistanceOptions options;
    options.threads = 1 + seed % 4;
    bruteForceDistanceTransform(ConstImageView(c.image.data(), c.sizes), metric, spacing, &distanceView,
                                &featureView, options);
    for (std::size_t p = 0; p < c.numPixels; ++p) {
      SCOPED_TRACE(describe(c, seed) + ", pixel " + std::to_string(p));
      const std::vector<std::size_t> at = subscriptsOf(p, c.sizes);
      double best = std::numeric_limits<double>::infinity();
      std::int64_t nearest = -1;
      for (std::size_t b = 0; b < c.numPixels; ++b) {
        if (c.image[b] != 0) continue;
        const std::vector<std::size_t> there = subscriptsOf(b, c.sizes);
        double sum = 0;
        for (std::size_t k = numDims; k-- > 0;) {
          const double d = std::abs(static_cast<double>(there[k]) - static_cast<double>(at[k]));
          const double step = d * (spacing.empty() ? 1.0 : spacing[k]);
          // Only the Euclidean sum uses step. The other metrics count whole pixels through d, so a
          // random spacing passed along with them must have no effect.
          if (euclidean)
            sum += step * step;
          else
            sum = metric == DistanceMetric::taxicab ? sum + d : std::max(sum, d);
        }
        // Not strict, unlike bruteForce, so a later pixel replaces an equal one. With background
        // at 0 and 2 on a line, pixel 1 gets feature 2, where the Euclidean transform's rule gives
        // 0.
        if (sum <= best) {
          best = sum;
          nearest = static_cast<std::int64_t>(b);
        }
      }
      // Without background the Euclidean distance is infinity and the uint32 one its largest
      // value. Exact equality can be asked for under random spacing because the model sums in the
      // transform's order.
      if (euclidean)
        ASSERT_EQ(real[p], std::sqrt(best));
      else
        ASSERT_EQ(whole[p], nearest < 0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(best));
      for (std::size_t k = 0; k < numDims; ++k)
        ASSERT_EQ(features[p + k * c.numPixels],
                  nearest < 0 ? -1 : static_cast<std::int64_t>(subscriptsOf(static_cast<std::size_t>(nearest), c.sizes)[k]));
    }
  }
}

}  // namespace
}  // namespace zvneighborhood::ops

namespace zvneighborhood::ops {
namespace {

TEST(EuclideanDistance, EveryHighwayTargetGivesTheSameDistances) {
  // Long and short runs without background, lines of odd lengths, and
  // slices where background is rare (the vectors of pixels handing over
  // to the envelope): the row sweeps' and the pixel vectors' loops, their
  // tails included, with features and without.
  const std::vector<std::size_t> sizes = {157, 29, 5};
  Random random(19);
  std::vector<std::uint8_t> image(157 * 29 * 5);
  // The first two of the five slices draw background with a chance of 1 in 8, the other three with
  // 1 in 400: about 570 pixels against 11 in a slice of 4553.
  for (std::size_t p = 0; p < image.size(); ++p)
    image[p] = below(random, p / (157 * 29) < 2 ? 8 : 400) != 0;
  const ConstImageView input(image.data(), sizes);
  std::vector<double> baseline;
  std::vector<std::int32_t> baselineFeatures;
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
    SCOPED_TRACE(hwy::TargetName(*target));
    // Restricts Highway's dispatch to this one target, so that the calls below run its code.
    hwy::SetSupportedTargetsForTest(*target);
    std::vector<double> distances(image.size());
    std::vector<std::int32_t> features(image.size() * 3);
    const ImageView distanceView(distances.data(), sizes);
    const ImageView featureView(features.data(), {157, 29, 5, 3});
    euclideanDistanceTransform(input, {}, &distanceView, nullptr);
    std::vector<double> withFeatures(image.size());
    const ImageView withFeaturesView(withFeatures.data(), sizes);
    euclideanDistanceTransform(input, {}, &withFeaturesView, &featureView);
    // The checks in this loop are EXPECTs: an ASSERT would return from the test and skip the reset
    // after the loop.
    EXPECT_EQ(withFeatures, distances);
    // The image is not empty, so this holds for the first target only, and the others are compared
    // with its results.
    if (baseline.empty()) {
      baseline = distances;
      baselineFeatures = features;
    } else {
      EXPECT_EQ(distances, baseline);
      EXPECT_EQ(features, baselineFeatures);
    }
  }
  // 0 lifts the restriction; without this, later tests in the same process would stay on the last
  // target.
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace zvneighborhood::ops
